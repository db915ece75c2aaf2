-- What the lists' searches look in, as users type it: each text folded once, when it is written (the Romanian
-- letters ă â î ș ş ț ţ and their capitals to their plain letters, then A-Z to lower case), kept in a table of
-- its own and in a trigram index over it, so that a search finds a text containing it without reading every row
-- (and a search of one or two letters, which no trigram answers, reads the short texts alone). Triggers keep both
-- current on every write, by the program or any other writer of the file; the rows already there are filled here.
-- The program folds what is typed the same way (src/commands/list_page.cpp): the two must agree letter for letter.
-- A document's number is kept written three ways ("gv 12", "gv-12", "gv12"), as documents and people write it.

CREATE TABLE cautare_parteneri_text (id INTEGER PRIMARY KEY, denumire TEXT, cui TEXT);
CREATE VIRTUAL TABLE cautare_parteneri USING fts5(denumire, cui, content = 'cautare_parteneri_text', content_rowid = 'id', tokenize = 'trigram');
INSERT INTO cautare_parteneri_text (id, denumire, cui)
    SELECT id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(parteneri.denumire, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(parteneri.cui, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't'))
    FROM parteneri;
INSERT INTO cautare_parteneri (cautare_parteneri) VALUES ('rebuild');
CREATE TRIGGER cautare_parteneri_ins AFTER INSERT ON parteneri BEGIN
    INSERT INTO cautare_parteneri_text (id, denumire, cui) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.denumire, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(new.cui, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')));
    INSERT INTO cautare_parteneri (rowid, denumire, cui) SELECT id, denumire, cui FROM cautare_parteneri_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_parteneri_upd AFTER UPDATE OF id, denumire, cui ON parteneri BEGIN
    INSERT INTO cautare_parteneri (cautare_parteneri, rowid, denumire, cui) SELECT 'delete', id, denumire, cui FROM cautare_parteneri_text WHERE id = old.id;
    DELETE FROM cautare_parteneri_text WHERE id = old.id;
    INSERT INTO cautare_parteneri_text (id, denumire, cui) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.denumire, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(new.cui, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')));
    INSERT INTO cautare_parteneri (rowid, denumire, cui) SELECT id, denumire, cui FROM cautare_parteneri_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_parteneri_del AFTER DELETE ON parteneri BEGIN
    INSERT INTO cautare_parteneri (cautare_parteneri, rowid, denumire, cui) SELECT 'delete', id, denumire, cui FROM cautare_parteneri_text WHERE id = old.id;
    DELETE FROM cautare_parteneri_text WHERE id = old.id;
END;

CREATE TABLE cautare_articole_text (id INTEGER PRIMARY KEY, denumire TEXT, cod TEXT);
CREATE VIRTUAL TABLE cautare_articole USING fts5(denumire, cod, content = 'cautare_articole_text', content_rowid = 'id', tokenize = 'trigram');
INSERT INTO cautare_articole_text (id, denumire, cod)
    SELECT id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(articole.denumire, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(articole.cod, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't'))
    FROM articole;
INSERT INTO cautare_articole (cautare_articole) VALUES ('rebuild');
CREATE TRIGGER cautare_articole_ins AFTER INSERT ON articole BEGIN
    INSERT INTO cautare_articole_text (id, denumire, cod) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.denumire, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(new.cod, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')));
    INSERT INTO cautare_articole (rowid, denumire, cod) SELECT id, denumire, cod FROM cautare_articole_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_articole_upd AFTER UPDATE OF id, denumire, cod ON articole BEGIN
    INSERT INTO cautare_articole (cautare_articole, rowid, denumire, cod) SELECT 'delete', id, denumire, cod FROM cautare_articole_text WHERE id = old.id;
    DELETE FROM cautare_articole_text WHERE id = old.id;
    INSERT INTO cautare_articole_text (id, denumire, cod) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.denumire, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(new.cod, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')));
    INSERT INTO cautare_articole (rowid, denumire, cod) SELECT id, denumire, cod FROM cautare_articole_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_articole_del AFTER DELETE ON articole BEGIN
    INSERT INTO cautare_articole (cautare_articole, rowid, denumire, cod) SELECT 'delete', id, denumire, cod FROM cautare_articole_text WHERE id = old.id;
    DELETE FROM cautare_articole_text WHERE id = old.id;
END;

CREATE TABLE cautare_facturi_text (id INTEGER PRIMARY KEY, numar TEXT);
CREATE VIRTUAL TABLE cautare_facturi USING fts5(numar, content = 'cautare_facturi_text', content_rowid = 'id', tokenize = 'trigram');
INSERT INTO cautare_facturi_text (id, numar)
    SELECT id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(facturi.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || facturi.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(facturi.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || facturi.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(facturi.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || facturi.numar
    FROM facturi;
INSERT INTO cautare_facturi (cautare_facturi) VALUES ('rebuild');
CREATE TRIGGER cautare_facturi_ins AFTER INSERT ON facturi BEGIN
    INSERT INTO cautare_facturi_text (id, numar) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || new.numar);
    INSERT INTO cautare_facturi (rowid, numar) SELECT id, numar FROM cautare_facturi_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_facturi_upd AFTER UPDATE OF id, seria, numar ON facturi BEGIN
    INSERT INTO cautare_facturi (cautare_facturi, rowid, numar) SELECT 'delete', id, numar FROM cautare_facturi_text WHERE id = old.id;
    DELETE FROM cautare_facturi_text WHERE id = old.id;
    INSERT INTO cautare_facturi_text (id, numar) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || new.numar);
    INSERT INTO cautare_facturi (rowid, numar) SELECT id, numar FROM cautare_facturi_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_facturi_del AFTER DELETE ON facturi BEGIN
    INSERT INTO cautare_facturi (cautare_facturi, rowid, numar) SELECT 'delete', id, numar FROM cautare_facturi_text WHERE id = old.id;
    DELETE FROM cautare_facturi_text WHERE id = old.id;
END;

CREATE TABLE cautare_proforme_text (id INTEGER PRIMARY KEY, numar TEXT);
CREATE VIRTUAL TABLE cautare_proforme USING fts5(numar, content = 'cautare_proforme_text', content_rowid = 'id', tokenize = 'trigram');
INSERT INTO cautare_proforme_text (id, numar)
    SELECT id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(proforme.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || proforme.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(proforme.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || proforme.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(proforme.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || proforme.numar
    FROM proforme;
INSERT INTO cautare_proforme (cautare_proforme) VALUES ('rebuild');
CREATE TRIGGER cautare_proforme_ins AFTER INSERT ON proforme BEGIN
    INSERT INTO cautare_proforme_text (id, numar) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || new.numar);
    INSERT INTO cautare_proforme (rowid, numar) SELECT id, numar FROM cautare_proforme_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_proforme_upd AFTER UPDATE OF id, seria, numar ON proforme BEGIN
    INSERT INTO cautare_proforme (cautare_proforme, rowid, numar) SELECT 'delete', id, numar FROM cautare_proforme_text WHERE id = old.id;
    DELETE FROM cautare_proforme_text WHERE id = old.id;
    INSERT INTO cautare_proforme_text (id, numar) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.seria, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || new.numar);
    INSERT INTO cautare_proforme (rowid, numar) SELECT id, numar FROM cautare_proforme_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_proforme_del AFTER DELETE ON proforme BEGIN
    INSERT INTO cautare_proforme (cautare_proforme, rowid, numar) SELECT 'delete', id, numar FROM cautare_proforme_text WHERE id = old.id;
    DELETE FROM cautare_proforme_text WHERE id = old.id;
END;

CREATE TABLE cautare_chitante_text (id INTEGER PRIMARY KEY, numar TEXT, platitor TEXT, cui TEXT);
CREATE VIRTUAL TABLE cautare_chitante USING fts5(numar, platitor, cui, content = 'cautare_chitante_text', content_rowid = 'id', tokenize = 'trigram');
INSERT INTO cautare_chitante_text (id, numar, platitor, cui)
    SELECT id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(chitante.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || chitante.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(chitante.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || chitante.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(chitante.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || chitante.numar,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(chitante.platitor, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(chitante.cui_platitor, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't'))
    FROM chitante;
INSERT INTO cautare_chitante (cautare_chitante) VALUES ('rebuild');
CREATE TRIGGER cautare_chitante_ins AFTER INSERT ON chitante BEGIN
    INSERT INTO cautare_chitante_text (id, numar, platitor, cui) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || new.numar,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.platitor, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(new.cui_platitor, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')));
    INSERT INTO cautare_chitante (rowid, numar, platitor, cui) SELECT id, numar, platitor, cui FROM cautare_chitante_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_chitante_upd AFTER UPDATE OF id, serie, numar, platitor, cui_platitor ON chitante BEGIN
    INSERT INTO cautare_chitante (cautare_chitante, rowid, numar, platitor, cui) SELECT 'delete', id, numar, platitor, cui FROM cautare_chitante_text WHERE id = old.id;
    DELETE FROM cautare_chitante_text WHERE id = old.id;
    INSERT INTO cautare_chitante_text (id, numar, platitor, cui) VALUES (new.id,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || ' ' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || '-' || new.numar || ' | ' || lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.serie, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')) || new.numar,
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(new.platitor, 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')),
        lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(COALESCE(new.cui_platitor, ''), 'ă', 'a'), 'â', 'a'), 'î', 'i'), 'ș', 's'), 'ş', 's'), 'ț', 't'), 'ţ', 't'), 'Ă', 'a'), 'Â', 'a'), 'Î', 'i'), 'Ș', 's'), 'Ş', 's'), 'Ț', 't'), 'Ţ', 't')));
    INSERT INTO cautare_chitante (rowid, numar, platitor, cui) SELECT id, numar, platitor, cui FROM cautare_chitante_text WHERE id = new.id;
END;
CREATE TRIGGER cautare_chitante_del AFTER DELETE ON chitante BEGIN
    INSERT INTO cautare_chitante (cautare_chitante, rowid, numar, platitor, cui) SELECT 'delete', id, numar, platitor, cui FROM cautare_chitante_text WHERE id = old.id;
    DELETE FROM cautare_chitante_text WHERE id = old.id;
END;
