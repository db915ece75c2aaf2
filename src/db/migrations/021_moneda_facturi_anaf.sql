ALTER TABLE facturi_anaf ADD COLUMN moneda TEXT;
