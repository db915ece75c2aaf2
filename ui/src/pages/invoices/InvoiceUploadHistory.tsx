import type { AnafMessage } from '../../api/types';
import { formatStampRo } from '../../lib/dates';
import { Card } from './InvoiceDetailCards';

/** The tax authority's messages about the invoice's uploads: sent, answered, refused with its errors. */
export function InvoiceUploadHistory({ messages }: { messages: AnafMessage[] }) {
  if (messages.length === 0) return null;
  return (
    <Card title={`Istoric depunere ANAF (${messages.length})`}>
      <ul className="space-y-2">
        {messages.map((m) => (
          <HistoryEntry key={m.id} message={m} />
        ))}
      </ul>
    </Card>
  );
}

function HistoryEntry({ message }: { message: AnafMessage }) {
  const error = message.tip.includes('ERORI');
  const sent = message.tip === 'FACTURA TRIMISA';
  const tint = error ? 'bg-red-50' : sent ? 'bg-green-50' : '';
  const dot = error ? 'bg-red-500' : sent ? 'bg-green-500' : 'bg-gray-400';
  return (
    <li className={`rounded p-2 text-sm ${tint}`}>
      <div className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-2">
          <span className={`inline-block h-2 w-2 rounded-full ${dot}`} />
          {message.tip}
        </span>
        <span className="text-xs text-gray-500">{formatStampRo(message.data_creare)}</span>
      </div>
      {message.detalii && <p className="mt-1">{message.detalii}</p>}
      {message.mesaj_eroare && <pre className="mt-1 whitespace-pre-wrap text-red-700">{message.mesaj_eroare}</pre>}
    </li>
  );
}
