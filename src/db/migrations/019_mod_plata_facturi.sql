ALTER TABLE facturi ADD COLUMN mod_plata TEXT DEFAULT 'transfer';
