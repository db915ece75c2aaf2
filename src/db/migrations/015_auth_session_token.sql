ALTER TABLE auth_tokens ADD COLUMN session_token TEXT;
