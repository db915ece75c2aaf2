ALTER TABLE facturi_anaf ADD COLUMN rezolvata INTEGER NOT NULL DEFAULT 0;

UPDATE facturi_anaf
SET rezolvata = 1
WHERE tip LIKE '%ERORI%'
  AND id_solicitare IS NOT NULL
  AND EXISTS (
      SELECT 1
      FROM facturi_anaf AS trimisa
      WHERE trimisa.firma_id = facturi_anaf.firma_id
        AND trimisa.mod_test = facturi_anaf.mod_test
        AND trimisa.tip = 'FACTURA TRIMISA'
        AND trimisa.id_solicitare = facturi_anaf.id_solicitare
  );
