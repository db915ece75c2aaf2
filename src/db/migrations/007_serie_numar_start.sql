ALTER TABLE serii_chitante ADD COLUMN numar_start INTEGER DEFAULT 1;
