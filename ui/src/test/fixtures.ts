import type { Company } from '../api/types';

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
    pin: null,
    created_at: '2025-01-01 10:00:00',
    ...overrides,
  };
}
