CREATE TABLE IF NOT EXISTS proforme (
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
    factura_id INTEGER,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id),
    FOREIGN KEY (partener_id) REFERENCES parteneri(id),
    FOREIGN KEY (factura_id) REFERENCES facturi(id),
    UNIQUE(firma_id, seria, numar)
);

CREATE TABLE IF NOT EXISTS linii_proforma (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    proforma_id INTEGER NOT NULL,
    nr_linie INTEGER NOT NULL,
    denumire TEXT NOT NULL,
    um TEXT DEFAULT 'BUC',
    um_ubl TEXT DEFAULT 'H87',
    cantitate REAL NOT NULL,
    pret_unitar REAL NOT NULL,
    cota_tva TEXT NOT NULL DEFAULT '21',
    valoare_linie REAL NOT NULL,
    valoare_tva REAL NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (proforma_id) REFERENCES proforme(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS serii_proforme (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    serie TEXT NOT NULL,
    numar_curent INTEGER DEFAULT 0,
    numar_start INTEGER DEFAULT 1,
    implicita INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id)
);
