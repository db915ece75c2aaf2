CREATE TABLE IF NOT EXISTS unitati_masura (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL,
    cod TEXT NOT NULL,
    denumire TEXT NOT NULL,
    activa INTEGER NOT NULL DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now')),
    FOREIGN KEY (firma_id) REFERENCES firme(id),
    UNIQUE(firma_id, cod)
);

INSERT OR IGNORE INTO unitati_masura (firma_id, cod, denumire)
SELECT id, 'H87', 'Bucată' FROM firme
UNION ALL SELECT id, 'KGM', 'Kilogram' FROM firme
UNION ALL SELECT id, 'LTR', 'Litru' FROM firme
UNION ALL SELECT id, 'MTR', 'Metru' FROM firme
UNION ALL SELECT id, 'MTK', 'Metru pătrat' FROM firme
UNION ALL SELECT id, 'MTQ', 'Metru cub' FROM firme
UNION ALL SELECT id, 'TNE', 'Tonă' FROM firme
UNION ALL SELECT id, 'KTM', 'Kilometru' FROM firme
UNION ALL SELECT id, 'HUR', 'Oră' FROM firme
UNION ALL SELECT id, 'DAY', 'Zi' FROM firme
UNION ALL SELECT id, 'MON', 'Lună' FROM firme
UNION ALL SELECT id, 'SET', 'Set' FROM firme
UNION ALL SELECT id, 'XPK', 'Pachet' FROM firme;
