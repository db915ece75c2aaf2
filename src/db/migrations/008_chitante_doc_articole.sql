ALTER TABLE chitante ADD COLUMN numar_document TEXT;
ALTER TABLE chitante ADD COLUMN data_document TEXT;

CREATE TABLE IF NOT EXISTS articole (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    cod TEXT,
    denumire TEXT NOT NULL,
    um TEXT DEFAULT 'buc',
    pret REAL DEFAULT 0,
    cota_tva REAL DEFAULT 19,
    tip TEXT DEFAULT 'serviciu' CHECK(tip IN ('produs', 'serviciu')),
    descriere TEXT,
    activ INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id)
);
