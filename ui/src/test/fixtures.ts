import type { Chitanta, Company, Invoice } from '../api/types';

export function company(overrides: Partial<Company> = {}): Company {
  return {
    id: 7,
    denumire: 'Alfa Construct SRL',
    cui: 'RO12345678',
    cod_inregistrare: null,
    adresa: null,
    localitate: null,
    judet: null,
    tara: 'RO',
    telefon: null,
    email: null,
    iban: null,
    banca: null,
    iban2: null,
    banca2: null,
    tip_tva: 'normal',
    selectata: true,
    mod_test: false,
    has_pin: false,
    created_at: '2025-01-01 10:00:00',
    ...overrides,
  };
}

export function invoice(overrides: Partial<Invoice> = {}): Invoice {
  return {
    id: 1,
    firma_id: 7,
    partener_id: 3,
    seria: 'FCT',
    numar: 1,
    data_emitere: '2025-01-10',
    data_scadenta: null,
    moneda: 'RON',
    mod_plata: 'transfer',
    observatii: null,
    total_fara_tva: 100,
    total_tva: 21,
    total: 121,
    index_incarcare: null,
    execution_status: null,
    status_depunere: null,
    date_response: null,
    xml_path: null,
    created_at: '2025-01-10 10:00:00',
    anulata: 0,
    motiv_anulare: null,
    data_anulare: null,
    stornata: 0,
    storno_ref_id: null,
    partener_denumire: 'Client SRL',
    suma_incasata: 0,
    ...overrides,
  };
}

export function receipt(overrides: Partial<Chitanta> = {}): Chitanta {
  return {
    id: 5,
    firma_id: 7,
    factura_id: null,
    serie: 'CH',
    numar: 3,
    data_emitere: '2025-03-15',
    platitor: 'Xenon Trade SRL',
    cui_platitor: null,
    suma: 300,
    moneda: 'RON',
    mod_plata: 'numerar',
    reprezentand: null,
    numar_document: null,
    data_document: null,
    status: 'activa',
    motiv_anulare: null,
    data_anulare: null,
    created_at: null,
    factura_serie: null,
    factura_numar: null,
    ...overrides,
  };
}
