CREATE TABLE IF NOT EXISTS serii_facturi (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    serie TEXT NOT NULL,
    numar_curent INTEGER DEFAULT 0,
    numar_start INTEGER DEFAULT 1,
    implicita INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id)
);
