CREATE TABLE IF NOT EXISTS unitati_masura_v2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cod TEXT NOT NULL UNIQUE,
    denumire TEXT NOT NULL,
    activa INTEGER NOT NULL DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now'))
);

INSERT OR IGNORE INTO unitati_masura_v2 (cod, denumire, activa)
SELECT cod, denumire, MAX(activa)
FROM unitati_masura
GROUP BY cod;

DROP TABLE IF EXISTS unitati_masura;

ALTER TABLE unitati_masura_v2 RENAME TO unitati_masura;

INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('H87', 'Bucată');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('KGM', 'Kilogram');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('GRM', 'Gram');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('LTR', 'Litru');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('MLT', 'Mililitru');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('CLT', 'Centilitru');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('MTR', 'Metru');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('MMT', 'Milimetru');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('KMT', 'Kilometru');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('MTK', 'Metru pătrat');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('MTQ', 'Metru cub');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('TNE', 'Tonă');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('HUR', 'Oră');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('DAY', 'Zi');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('MON', 'Lună');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('ANN', 'An');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('SET', 'Set');
INSERT OR IGNORE INTO unitati_masura (cod, denumire) VALUES ('XPK', 'Pachet');

DELETE FROM unitati_masura WHERE cod = 'KTM';
