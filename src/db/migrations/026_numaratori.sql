-- The counts the dashboard and the message lists print, kept as rows are written instead of counted over a
-- company's whole history on every call. Triggers keep them current on every write, by the program or any other
-- writer of the file; the rows already there are counted here. A message is counted under the flags the screens
-- count by: its environment (NULL kept as -1, which no company works in), kind, resolved flag, and whether it has
-- an XML and a PDF file (an empty path is none).

CREATE TABLE numaratori_mesaje (
    firma_id INTEGER NOT NULL,
    mod_test INTEGER NOT NULL,
    tip TEXT NOT NULL,
    rezolvata INTEGER NOT NULL,
    cu_xml INTEGER NOT NULL,
    cu_pdf INTEGER NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (firma_id, mod_test, tip, rezolvata, cu_xml, cu_pdf)
) WITHOUT ROWID;
INSERT INTO numaratori_mesaje (firma_id, mod_test, tip, rezolvata, cu_xml, cu_pdf, n)
    SELECT firma_id, COALESCE(mod_test, -1), tip, rezolvata, COALESCE(xml_path, '') != '', COALESCE(pdf_path, '') != '',
           COUNT(*)
    FROM facturi_anaf GROUP BY 1, 2, 3, 4, 5, 6;
CREATE TRIGGER numaratori_mesaje_ins AFTER INSERT ON facturi_anaf BEGIN
    INSERT INTO numaratori_mesaje (firma_id, mod_test, tip, rezolvata, cu_xml, cu_pdf, n)
    VALUES (new.firma_id, COALESCE(new.mod_test, -1), new.tip, new.rezolvata, COALESCE(new.xml_path, '') != '',
            COALESCE(new.pdf_path, '') != '', 1)
    ON CONFLICT DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER numaratori_mesaje_del AFTER DELETE ON facturi_anaf BEGIN
    UPDATE numaratori_mesaje SET n = n - 1
    WHERE firma_id = old.firma_id AND mod_test = COALESCE(old.mod_test, -1) AND tip = old.tip
      AND rezolvata = old.rezolvata AND cu_xml = (COALESCE(old.xml_path, '') != '')
      AND cu_pdf = (COALESCE(old.pdf_path, '') != '');
END;
CREATE TRIGGER numaratori_mesaje_upd AFTER UPDATE OF firma_id, mod_test, tip, rezolvata, xml_path, pdf_path
ON facturi_anaf BEGIN
    UPDATE numaratori_mesaje SET n = n - 1
    WHERE firma_id = old.firma_id AND mod_test = COALESCE(old.mod_test, -1) AND tip = old.tip
      AND rezolvata = old.rezolvata AND cu_xml = (COALESCE(old.xml_path, '') != '')
      AND cu_pdf = (COALESCE(old.pdf_path, '') != '');
    INSERT INTO numaratori_mesaje (firma_id, mod_test, tip, rezolvata, cu_xml, cu_pdf, n)
    VALUES (new.firma_id, COALESCE(new.mod_test, -1), new.tip, new.rezolvata, COALESCE(new.xml_path, '') != '',
            COALESCE(new.pdf_path, '') != '', 1)
    ON CONFLICT DO UPDATE SET n = n + 1;
END;

-- The invoices a company has issued, whatever their state.
CREATE TABLE numaratori_facturi (firma_id INTEGER PRIMARY KEY, n INTEGER NOT NULL);
INSERT INTO numaratori_facturi (firma_id, n) SELECT firma_id, COUNT(*) FROM facturi GROUP BY firma_id;
CREATE TRIGGER numaratori_facturi_ins AFTER INSERT ON facturi BEGIN
    INSERT INTO numaratori_facturi (firma_id, n) VALUES (new.firma_id, 1) ON CONFLICT DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER numaratori_facturi_del AFTER DELETE ON facturi BEGIN
    UPDATE numaratori_facturi SET n = n - 1 WHERE firma_id = old.firma_id;
END;
CREATE TRIGGER numaratori_facturi_upd AFTER UPDATE OF firma_id ON facturi BEGIN
    UPDATE numaratori_facturi SET n = n - 1 WHERE firma_id = old.firma_id;
    INSERT INTO numaratori_facturi (firma_id, n) VALUES (new.firma_id, 1) ON CONFLICT DO UPDATE SET n = n + 1;
END;
