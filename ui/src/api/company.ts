import { invokeCommand } from './invoke';
import type { Company, CreateCompany, UpdateCompany } from './types';

export const companyApi = {
  list: () => invokeCommand<Company[]>('list_companies'),
  create: (data: CreateCompany) => invokeCommand<Company>('create_company', { data }),
  update: (id: number, data: UpdateCompany) => invokeCommand<Company>('update_company', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_company', { id }),
  select: (id: number) => invokeCommand<Company>('select_company', { id }),
  getActive: () => invokeCommand<Company | null>('get_active_company'),
  toggleTestMode: (firmaId: number) => invokeCommand<Company>('toggle_test_mode', { firmaId }),
  /** A PIN sets or changes the lock; null removes it. */
  setPin: (firmaId: number, pin: string | null) => invokeCommand<null>('set_pin', { firmaId, pin }),
  verifyPin: (firmaId: number, pin: string) => invokeCommand<boolean>('verify_pin', { firmaId, pin }),
  hasPin: (firmaId: number) => invokeCommand<boolean>('has_pin', { firmaId }),
} as const;
