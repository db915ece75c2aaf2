import { invokeCommand } from './invoke';
import type { ApiResponse, AuthUrlResponse, TokenStatus } from './types';

export const authApi = {
  getAuthUrl: (firmaId: number) => invokeCommand<AuthUrlResponse>('get_auth_url', { firmaId }),
  exchangeToken: (code: string, firmaId: number) => invokeCommand<ApiResponse>('exchange_token', { code, firmaId }),
  pollToken: (firmaId: number, sessionToken: string | null | undefined) =>
    invokeCommand<ApiResponse>('poll_token', { firmaId, sessionToken }),
  saveToken: (
    firmaId: number,
    accessToken: string,
    refreshToken: string | null | undefined,
    expiresIn: number | null | undefined,
  ) => invokeCommand<ApiResponse>('save_token', { firmaId, accessToken, refreshToken, expiresIn }),
  getTokenStatus: (firmaId: number) => invokeCommand<TokenStatus>('get_token_status', { firmaId }),
  refreshToken: (firmaId: number) => invokeCommand<ApiResponse>('refresh_auth_token', { firmaId }),
  revokeToken: (firmaId: number) => invokeCommand<ApiResponse>('revoke_token', { firmaId }),
} as const;
