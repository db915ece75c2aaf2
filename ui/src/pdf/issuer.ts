import { companyApi } from '../api/company';
import type { Company } from '../api/types';

/**
 * The company that issued a document: the record's own company, read afresh, never whichever company is active
 * now (a receipt opened by its address may belong to another one).
 */
export async function issuerOf(firmaId: number): Promise<Company> {
  const company = (await companyApi.list()).find((c) => c.id === firmaId);
  if (!company) throw new Error(`Firma ${firmaId} nu există.`);
  return company;
}
