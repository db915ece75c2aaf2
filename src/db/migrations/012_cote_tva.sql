CREATE TABLE IF NOT EXISTS cote_tva (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    cod TEXT NOT NULL,
    denumire TEXT NOT NULL,
    procent REAL NOT NULL,
    cod_ubl TEXT NOT NULL DEFAULT 'S',
    activa INTEGER DEFAULT 1,
    ordine INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id),
    UNIQUE(firma_id, cod)
);
