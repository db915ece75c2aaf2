-- An upload to the tax authority claims its invoice while the request is out, so that no second window or process
-- sends the same invoice meanwhile: `incarcare_cheie` names the claimant, `incarcare_expira` (milliseconds since
-- 1970, UTC) is when a claim left by a process that died stops counting. `incarcare_neconfirmata` is the UTC time
-- of an upload that left but got no answer: the tax authority may hold it, so the next one asks first.
ALTER TABLE facturi ADD COLUMN incarcare_cheie TEXT;
ALTER TABLE facturi ADD COLUMN incarcare_expira INTEGER;
ALTER TABLE facturi ADD COLUMN incarcare_neconfirmata TEXT;
