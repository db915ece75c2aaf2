import { useRoutes, type RouteObject } from 'react-router-dom';
import { AppLayout } from './AppLayout';
import { AboutPage } from '../pages/AboutPage';
import { ArticlesPage } from '../pages/ArticlesPage';
import { AuthorizationPage } from '../pages/AuthorizationPage';
import { ClientsPage } from '../pages/ClientsPage';
import { DashboardPage } from '../pages/einvoicing/DashboardPage';
import { DocumentationPage } from '../pages/DocumentationPage';
import { ErrorsPage } from '../pages/einvoicing/ErrorsPage';
import { FormsPage } from '../pages/FormsPage';
import { ImportPage } from '../pages/einvoicing/ImportPage';
import { InvoiceDetailPage } from '../pages/invoices/InvoiceDetailPage';
import { InvoiceEditorPage } from '../pages/invoices/InvoiceEditorPage';
import { InvoiceListPage } from '../pages/invoices/InvoiceListPage';
import { ProformasPage } from '../pages/documents/ProformasPage';
import { ReceiptDetailPage } from '../pages/documents/ReceiptDetailPage';
import { ReceiptsPage } from '../pages/documents/ReceiptsPage';
import { SeriesPage } from '../pages/invoices/SeriesPage';
import { SettingsPage } from '../pages/SettingsPage';
import { ReceivedPage, SubmittedPage } from '../pages/einvoicing/MessagesPage';
import { TransmitPage } from '../pages/einvoicing/TransmitPage';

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
