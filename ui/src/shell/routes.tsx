import { lazy, type ComponentType } from 'react';
import { useRoutes, type RouteObject } from 'react-router-dom';
import { AppLayout } from './AppLayout';
import { DashboardPage } from '../pages/einvoicing/DashboardPage';

/**
 * Every screen but the first one comes in a chunk of its own, loaded when its route is first drawn: the entry then
 * holds only what the first screen needs, and the window draws it sooner. The layout's Suspense boundary keeps the
 * sidebar and header on screen while a chunk arrives.
 */
function screen<K extends string>(load: () => Promise<Record<K, ComponentType>>, name: K) {
  return lazy(() => load().then((module) => ({ default: module[name] })));
}

const AboutPage = screen(() => import('../pages/help/AboutPage'), 'AboutPage');
const ArticlesPage = screen(() => import('../pages/partners/ArticlesPage'), 'ArticlesPage');
const AuthorizationPage = screen(() => import('../pages/settings/AuthorizationPage'), 'AuthorizationPage');
const ClientsPage = screen(() => import('../pages/partners/ClientsPage'), 'ClientsPage');
const DocumentationPage = screen(() => import('../pages/help/DocumentationPage'), 'DocumentationPage');
const ErrorsPage = screen(() => import('../pages/einvoicing/ErrorsPage'), 'ErrorsPage');
const FormsPage = screen(() => import('../pages/help/FormsPage'), 'FormsPage');
const ImportPage = screen(() => import('../pages/einvoicing/ImportPage'), 'ImportPage');
const InvoiceDetailPage = screen(() => import('../pages/invoices/InvoiceDetailPage'), 'InvoiceDetailPage');
const InvoiceEditorPage = screen(() => import('../pages/invoices/InvoiceEditorPage'), 'InvoiceEditorPage');
const InvoiceListPage = screen(() => import('../pages/invoices/InvoiceListPage'), 'InvoiceListPage');
const ProformasPage = screen(() => import('../pages/proformas-receipts/ProformasPage'), 'ProformasPage');
const ReceiptDetailPage = screen(() => import('../pages/proformas-receipts/ReceiptDetailPage'), 'ReceiptDetailPage');
const ReceiptsPage = screen(() => import('../pages/proformas-receipts/ReceiptsPage'), 'ReceiptsPage');
const SeriesPage = screen(() => import('../pages/invoices/SeriesPage'), 'SeriesPage');
const SettingsPage = screen(() => import('../pages/settings/SettingsPage'), 'SettingsPage');
const ReceivedPage = screen(() => import('../pages/einvoicing/MessagesPage'), 'ReceivedPage');
const SubmittedPage = screen(() => import('../pages/einvoicing/MessagesPage'), 'SubmittedPage');
const TransmitPage = screen(() => import('../pages/einvoicing/TransmitPage'), 'TransmitPage');

/**
 * The one route table. Every screen is a child of the layout route, which has no path of its own. There is no
 * catch-all and no redirect: a path outside the table draws nothing at all. A literal segment outranks a parameter,
 * so "/factura/noua" is always the new-invoice editor.
 */
export const screenRoutes: RouteObject[] = [
  { path: '/', element: <DashboardPage /> },
  { path: '/facturi', element: <InvoiceListPage /> },
  { path: '/clienti', element: <ClientsPage /> },
  { path: '/articole', element: <ArticlesPage /> },
  { path: '/serii', element: <SeriesPage /> },
  { path: '/proforme', element: <ProformasPage /> },
  { path: '/depunere', element: <TransmitPage /> },
  { path: '/factura/noua', element: <InvoiceEditorPage /> },
  { path: '/factura/:id', element: <InvoiceDetailPage /> },
  { path: '/factura/:id/editare', element: <InvoiceEditorPage /> },
  // Reached by no link of the interface; kept all the same.
  { path: '/import', element: <ImportPage /> },
  { path: '/primite', element: <ReceivedPage /> },
  { path: '/depuse', element: <SubmittedPage /> },
  { path: '/erori', element: <ErrorsPage /> },
  { path: '/incasari', element: <ReceiptsPage /> },
  { path: '/incasari/:id', element: <ReceiptDetailPage /> },
  { path: '/formulare', element: <FormsPage /> },
  // Accepts ?firma=<company id>, set by the layout's authorization badge.
  { path: '/autorizare', element: <AuthorizationPage /> },
  { path: '/setari', element: <SettingsPage /> },
  { path: '/documentatie', element: <DocumentationPage /> },
  { path: '/despre', element: <AboutPage /> },
];

export const routeTable: RouteObject[] = [{ element: <AppLayout />, children: screenRoutes }];

export function AppRoutes() {
  return useRoutes(routeTable);
}
