CREATE TABLE IF NOT EXISTS incasari_facturi (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    chitanta_id INTEGER NOT NULL,
    factura_id INTEGER NOT NULL,
    suma_alocata REAL NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (chitanta_id) REFERENCES chitante(id) ON DELETE CASCADE,
    FOREIGN KEY (factura_id) REFERENCES facturi(id)
);

ALTER TABLE firme ADD COLUMN pin TEXT;
