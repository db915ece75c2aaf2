ALTER TABLE facturi_anaf ADD COLUMN beneficiar TEXT;
