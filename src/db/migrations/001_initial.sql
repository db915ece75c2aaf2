CREATE TABLE IF NOT EXISTS firme (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    denumire TEXT NOT NULL,
    cui TEXT NOT NULL UNIQUE,
    cod_inregistrare TEXT,
    adresa TEXT,
    localitate TEXT,
    judet TEXT,
    tara TEXT DEFAULT 'RO',
    telefon TEXT,
    email TEXT,
    iban TEXT,
    banca TEXT,
    tip_tva TEXT DEFAULT 'normal',
    selectata INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS parteneri (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    denumire TEXT NOT NULL,
    cui TEXT,
    cod_tara TEXT DEFAULT 'RO',
    adresa TEXT,
    localitate TEXT,
    judet TEXT,
    tara TEXT DEFAULT 'Romania',
    cod_inregistrare TEXT,
    email TEXT,
    telefon TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id)
);

CREATE TABLE IF NOT EXISTS facturi (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    partener_id INTEGER,
    seria TEXT NOT NULL,
    numar INTEGER NOT NULL,
    data_emitere TEXT NOT NULL,
    data_scadenta TEXT,
    moneda TEXT DEFAULT 'RON',
    observatii TEXT,
    total_fara_tva REAL DEFAULT 0,
    total_tva REAL DEFAULT 0,
    total REAL DEFAULT 0,
    index_incarcare TEXT,
    execution_status TEXT,
    status_depunere TEXT,
    date_response TEXT,
    xml_path TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id),
    FOREIGN KEY (partener_id) REFERENCES parteneri(id),
    UNIQUE(firma_id, seria, numar)
);

CREATE TABLE IF NOT EXISTS linii_factura (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    factura_id INTEGER NOT NULL,
    nr_linie INTEGER NOT NULL,
    denumire TEXT NOT NULL,
    um TEXT DEFAULT 'BUC',
    um_ubl TEXT DEFAULT 'H87',
    cantitate REAL NOT NULL,
    pret_unitar REAL NOT NULL,
    cota_tva TEXT NOT NULL DEFAULT '19',
    valoare_linie REAL NOT NULL,
    valoare_tva REAL NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (factura_id) REFERENCES facturi(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS facturi_anaf (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    tip TEXT NOT NULL,
    id_factura TEXT,
    id_solicitare TEXT,
    cui_emitent TEXT,
    cui_beneficiar TEXT,
    detalii TEXT,
    numar_factura TEXT,
    data_factura TEXT,
    emitent TEXT,
    valoare REAL,
    pdf_path TEXT,
    xml_path TEXT,
    zip_path TEXT,
    mesaj_eroare TEXT,
    data_creare TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id)
);

CREATE TABLE IF NOT EXISTS auth_tokens (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL UNIQUE,
    access_token TEXT NOT NULL,
    refresh_token TEXT,
    expires_at TEXT,
    updated_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id)
);
