CREATE TABLE IF NOT EXISTS serii_chitante (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    serie TEXT NOT NULL,
    numar_curent INTEGER DEFAULT 0,
    implicita INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id)
);

CREATE TABLE IF NOT EXISTS chitante (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    factura_id INTEGER,
    serie TEXT NOT NULL,
    numar INTEGER NOT NULL,
    data_emitere TEXT NOT NULL,
    platitor TEXT NOT NULL,
    cui_platitor TEXT,
    suma REAL NOT NULL,
    moneda TEXT DEFAULT 'RON',
    mod_plata TEXT DEFAULT 'numerar',
    reprezentand TEXT,
    status TEXT DEFAULT 'activa' CHECK(status IN ('activa', 'anulata')),
    motiv_anulare TEXT,
    data_anulare TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id),
    FOREIGN KEY (factura_id) REFERENCES facturi(id)
);
