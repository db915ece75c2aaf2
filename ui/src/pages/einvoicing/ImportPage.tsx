import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { IMPORT_NUMBER_USED, refusalText } from '../../lib/refusals';
import { useImportCsv, useImportXml } from '../../api/mutations';
import { openDialog } from '../../shell/facilities';
import { useAppStore } from '../../shell/store';
import { InfoBanner } from './InfoBanner';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { plural } from '../../lib/plural';
import { primaryButton, secondaryButton } from '../../lib/controls';

const CSV_FILTER = { name: 'CSV/Excel', extensions: ['csv', 'xlsx', 'xls'] };
const XML_FILTER = { name: 'XML UBL', extensions: ['xml'] };

/** Imports one spreadsheet or one UBL invoice into the active company. Reached by its address only. */
export function ImportPage() {
  const company = useAppStore((s) => s.activeCompany);
  const navigate = useNavigate();
  const [message, setMessage] = useState<{ text: string; failed: boolean }>({ text: '', failed: false });
  const [running, setRunning] = useState(false);
  const importCsv = useImportCsv();
  const importXml = useImportXml();

  if (!company) {
    return (
      <section data-screen="ImportPage">
        <NoActiveCompany>
          <p>Selectează o firmă din header.</p>
        </NoActiveCompany>
      </section>
    );
  }
  const firmaId = company.id;

  const run = async (filter: typeof CSV_FILTER, body: (filePath: string) => Promise<string>, failure: string) => {
    let filePath: string | null;
    try {
      filePath = await openDialog({ multiple: false, filters: [filter] });
    } catch (e) {
      setMessage({ text: failure + errorText(e), failed: true });
      return;
    }
    if (filePath === null) return;
    setRunning(true);
    try {
      setMessage({ text: await body(filePath), failed: false });
    } catch (e) {
      setMessage({ text: failure + refusalText(e, { duplicate: IMPORT_NUMBER_USED }), failed: true });
    } finally {
      setRunning(false);
    }
  };

  const onCsv = () =>
    run(
      CSV_FILTER,
      async (filePath) => {
        const imported = await importCsv.mutateAsync({ filePath, firmaId });
        return `Importate ${plural(imported.length, 'factură', 'facturi')} cu succes.`;
      },
      'Eroare import: ',
    );
  const onXml = () =>
    run(
      XML_FILTER,
      async (filePath) => {
        const inv = await importXml.mutateAsync({ filePath, firmaId });
        return `Factura ${inv.seria}${inv.numar} importata cu succes.`;
      },
      'Eroare import XML: ',
    );

  return (
    <section data-screen="ImportPage" className="space-y-4">
      <h1 className="text-2xl font-bold">Import facturi</h1>
      <InfoBanner text={message.text} tone={message.failed ? 'red' : 'blue'} />
      <div className="space-y-2 rounded border bg-white p-4">
        <h2 className="font-semibold">Import CSV / Excel</h2>
        <p className="text-sm text-gray-600">
          Format: seria, numar, data_emitere, data_scadenta, denumire_produs, um, cantitate, pret_unitar, cota_tva
        </p>
        <button type="button" disabled={running} onClick={() => void onCsv()} className={primaryButton}>
          {running ? 'Se importă...' : 'Selectează fișier CSV/Excel'}
        </button>
      </div>
      <div className="space-y-2 rounded border bg-white p-4">
        <h2 className="font-semibold">Import XML UBL</h2>
        <p className="text-sm text-gray-600">Importa o factura din fisier XML UBL 2.1 (CIUS-RO) existent.</p>
        <button type="button" disabled={running} onClick={() => void onXml()} className={primaryButton}>
          {running ? 'Se importă...' : 'Selectează fișier XML'}
        </button>
      </div>
      <button type="button" onClick={() => navigate('/depunere')} className={secondaryButton}>
        Inapoi
      </button>
    </section>
  );
}
