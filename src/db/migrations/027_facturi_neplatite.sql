-- The invoices that can still be paid (neither cancelled nor reversed nor a reversal, their total less the allocations
-- of active receipts over half a ban), and how many a company has in each currency, kept as invoices, receipts and
-- allocations are written, so that the payment form counts them without summing the allocations of every invoice.
-- Each write recomputes the invoices it touches with the same rule the lists read, so the kept rows never drift from
-- it; triggers keep them current on every write, by the program or any other writer of the file.

CREATE TABLE facturi_neplatite (id INTEGER PRIMARY KEY, firma_id INTEGER NOT NULL, moneda TEXT NOT NULL);
CREATE TABLE numaratori_neplatite (
    firma_id INTEGER NOT NULL,
    moneda TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (firma_id, moneda)
) WITHOUT ROWID;
CREATE TRIGGER numaratori_neplatite_ins AFTER INSERT ON facturi_neplatite BEGIN
    INSERT INTO numaratori_neplatite (firma_id, moneda, n) VALUES (new.firma_id, new.moneda, 1)
    ON CONFLICT DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER numaratori_neplatite_del AFTER DELETE ON facturi_neplatite BEGIN
    UPDATE numaratori_neplatite SET n = n - 1 WHERE firma_id = old.firma_id AND moneda = old.moneda;
END;

-- The rule itself, once: each trigger below recomputes the invoices it touches through it.
CREATE VIEW facturi_de_platit AS
    SELECT f.id, f.firma_id, COALESCE(f.moneda, 'RON') AS moneda FROM facturi f
    WHERE COALESCE(f.anulata, 0) = 0 AND COALESCE(f.stornata, 0) = 0 AND COALESCE(f.storno_ref_id, 0) = 0
      AND f.total - COALESCE((SELECT SUM(inc.suma_alocata) FROM incasari_facturi inc JOIN chitante c ON c.id = inc.chitanta_id
                              WHERE inc.factura_id = f.id AND c.status = 'activa'), 0) > 0.005;

INSERT INTO facturi_neplatite (id, firma_id, moneda) SELECT id, firma_id, moneda FROM facturi_de_platit;

CREATE TRIGGER facturi_neplatite_factura_ins AFTER INSERT ON facturi BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (new.id);
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (new.id);
END;
CREATE TRIGGER facturi_neplatite_factura_upd
AFTER UPDATE OF id, firma_id, moneda, total, anulata, stornata, storno_ref_id ON facturi BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (old.id, new.id);
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (old.id, new.id);
END;
CREATE TRIGGER facturi_neplatite_factura_del AFTER DELETE ON facturi BEGIN
    DELETE FROM facturi_neplatite WHERE id = old.id;
END;
CREATE TRIGGER facturi_neplatite_alocare_ins AFTER INSERT ON incasari_facturi BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (new.factura_id);
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (new.factura_id);
END;
CREATE TRIGGER facturi_neplatite_alocare_upd AFTER UPDATE OF chitanta_id, factura_id, suma_alocata ON incasari_facturi BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (old.factura_id, new.factura_id);
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (old.factura_id, new.factura_id);
END;
CREATE TRIGGER facturi_neplatite_alocare_del AFTER DELETE ON incasari_facturi BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (old.factura_id);
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (old.factura_id);
END;
-- A receipt's allocations without their receipt (where another writer left them, foreign keys off) pay nothing,
-- and pay again if a receipt of that id comes back.
CREATE TRIGGER facturi_neplatite_chitanta_ins AFTER INSERT ON chitante BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (SELECT factura_id FROM incasari_facturi WHERE chitanta_id IN (new.id));
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (SELECT factura_id FROM incasari_facturi WHERE chitanta_id IN (new.id));
END;
CREATE TRIGGER facturi_neplatite_chitanta_upd AFTER UPDATE OF id, status ON chitante BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (SELECT factura_id FROM incasari_facturi WHERE chitanta_id IN (old.id, new.id));
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (SELECT factura_id FROM incasari_facturi WHERE chitanta_id IN (old.id, new.id));
END;
CREATE TRIGGER facturi_neplatite_chitanta_del AFTER DELETE ON chitante BEGIN
    DELETE FROM facturi_neplatite WHERE id IN (SELECT factura_id FROM incasari_facturi WHERE chitanta_id IN (old.id));
    INSERT INTO facturi_neplatite (id, firma_id, moneda)
    SELECT id, firma_id, moneda FROM facturi_de_platit WHERE id IN (SELECT factura_id FROM incasari_facturi WHERE chitanta_id IN (old.id));
END;
