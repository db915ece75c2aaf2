import { describe, expect, it } from 'vitest';
import { validationText } from './validationText';

describe('validation answers as text', () => {
  it.each([
    [
      '{"stare":"nok","Messages":[{"message":"E: validari globale SCHEMATRON eroare: [BR-RO-010] lipsă"},{"message":"E: a doua"}],"trace_id":"5b8d"}',
      'E: validari globale SCHEMATRON eroare: [BR-RO-010] lipsă\nE: a doua',
    ],
    ['{"stare":"nok","Messages":[],"trace_id":"t"}', '{"stare":"nok","Messages":[],"trace_id":"t"}'],
    ['Serviciul nu răspunde', 'Serviciul nu răspunde'],
    ['"text"', '"text"'],
    ['null', 'null'],
  ])('%j reads %j', (message, text) => {
    expect(validationText(message)).toBe(text);
  });
});
