ALTER TABLE facturi ADD COLUMN anulata INTEGER DEFAULT 0;
ALTER TABLE facturi ADD COLUMN motiv_anulare TEXT;
ALTER TABLE facturi ADD COLUMN data_anulare TEXT;

ALTER TABLE proforme ADD COLUMN anulata INTEGER DEFAULT 0;
ALTER TABLE proforme ADD COLUMN motiv_anulare TEXT;
ALTER TABLE proforme ADD COLUMN data_anulare TEXT;
