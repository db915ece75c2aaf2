import { useCallback, useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { authApi } from '../../api/auth';
import { errorText } from '../../api/invoke';
import { useExchangeToken, usePollToken, useRefreshAuthToken, useRevokeToken, useSaveToken } from '../../api/mutations';
import { useCompanies } from '../../api/queries';
import type { ApiResponse, TokenStatus } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { openExternal } from '../../shell/facilities';
import { useAppStore } from '../../shell/store';
import { controlClass, dangerButton, primaryButton, secondaryButton } from '../../lib/controls';
import { formatInstantRo } from '../../lib/dates';
import { InfoIcon, LockIcon, ShieldCheckIcon, SpinnerIcon, WarningIcon } from '../../lib/icons';

export const POLL_INTERVAL_MS = 2000;
export const POLL_LIMIT = 300;
const COPIED_MS = 2000;
/** Pasted text that is not JSON and longer than this is an access token; shorter, an authorization code. */
const TOKEN_MIN_LENGTH = 100;

export const AUTH_TEXTS = {
  timeout: 'Timeout - nu s-a primit tokenul. Generează un link nou și reîncearcă autorizarea.',
  success: 'Token obținut cu succes! Autorizarea a fost finalizată.',
  waiting: 'Se așteaptă autorizarea...',
} as const;

/** Green for a success, red for a failure or a timeout, blue for anything else (a notice of the relay). */
export function bannerTone(message: string): 'green' | 'red' | 'blue' {
  if (message.includes('succes') || message.includes('salvat') || message.includes('finalizată')) return 'green';
  if (message.includes('Eroare') || message.includes('Timeout')) return 'red';
  return 'blue';
}

const toneClasses = {
  green: 'border-green-300 bg-green-50 text-green-800',
  red: 'border-red-300 bg-red-50 text-red-800',
  blue: 'border-blue-300 bg-blue-50 text-blue-800',
} as const;

function formatExpiry(expiresAt: string | null): string {
  if (!expiresAt) return '';
  const date = new Date(expiresAt);
  return Number.isNaN(date.getTime()) ? expiresAt : formatInstantRo(date);
}

function shortToken(token: string): string {
  return `${token.slice(0, 8)}...${token.slice(-4)}`;
}

/** The two ways a manual entry reaches the core, with the arguments of `authApi`'s methods. */
export interface ManualSenders {
  saveToken: typeof authApi.saveToken;
  exchangeToken: typeof authApi.exchangeToken;
}

/** The manual entry: a JSON token answer, a JSON value that is not one, a long bare token or a short code. */
export function sendManualEntry(firmaId: number, text: string, send: ManualSenders = authApi): Promise<ApiResponse> {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return text.length > TOKEN_MIN_LENGTH
      ? send.saveToken(firmaId, text, undefined, undefined)
      : send.exchangeToken(text, firmaId);
  }
  if (parsed !== null && typeof parsed === 'object') {
    const answer = parsed as Record<string, unknown>;
    if (answer.access_token) {
      return send.saveToken(
        firmaId,
        answer.access_token as string,
        answer.refresh_token as string | null | undefined,
        answer.expires_in as number | null | undefined,
      );
    }
  }
  return send.exchangeToken(text, firmaId);
}

/** The system clipboard, else the browser's copy command on a hidden field; a refusal of both goes unreported. */
async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // No clipboard interface, or it refused: fall back to the copy command.
  }
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.appendChild(field);
  field.select();
  try {
    document.execCommand('copy');
  } catch {
    // Nothing more to try.
  } finally {
    document.body.removeChild(field);
  }
}

export function AuthorizationPage() {
  const companies = useCompanies();
  const activeCompany = useAppStore((s) => s.activeCompany);
  const [searchParams, setSearchParams] = useSearchParams();

  const [chosenId, setChosenId] = useState<number | null>(null);
  const [link, setLink] = useState('');
  const [sessionToken, setSessionToken] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [message, setMessage] = useState('');
  const [preparing, setPreparing] = useState(false);
  const [polling, setPolling] = useState(false);
  const [pollLine, setPollLine] = useState('');
  const [status, setStatus] = useState<TokenStatus | null>(null);
  const [manual, setManual] = useState('');
  const [renewing, setRenewing] = useState(false);
  const [revoking, setRevoking] = useState(false);

  // The changes of the tokens go through the change hooks, which mark the header's authorization badge.
  const exchangeToken = useExchangeToken();
  const saveToken = useSaveToken();
  const pollToken = usePollToken();
  const refreshToken = useRefreshAuthToken();
  const revokeToken = useRevokeToken();

  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The company whose status the panel shows: a late answer for a company no longer chosen is dropped.
  const chosenRef = useRef<number | null>(null);

  const list = companies.data ?? [];
  const chosen = list.find((c) => c.id === chosenId);

  const fetchStatus = useCallback((firmaId: number) => {
    authApi.getTokenStatus(firmaId).then(
      (answer) => {
        if (chosenRef.current === firmaId) setStatus(answer);
      },
      () => {
        if (chosenRef.current === firmaId) setStatus(null);
      },
    );
  }, []);

  const stopPolling = useCallback(() => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
    setPolling(false);
  }, []);

  const startPolling = useCallback(
    (firmaId: number, token: string) => {
      stopPolling();
      setPolling(true);
      setPollLine(AUTH_TEXTS.waiting);
      let count = 0;
      timer.current = setInterval(() => {
        count += 1;
        if (count > POLL_LIMIT) {
          stopPolling();
          setMessage(AUTH_TEXTS.timeout);
          return;
        }
        const tick = count;
        pollToken.mutateAsync({ firmaId, sessionToken: token }).then(
          (answer) => {
            setPollLine(`Verificare ${tick}: ${answer.success ? 'TOKEN PRIMIT!' : 'așteptare...'}`);
            if (answer.success) {
              stopPolling();
              setMessage(AUTH_TEXTS.success);
              fetchStatus(firmaId);
            }
          },
          (error: unknown) => {
            const text = error === undefined || error === null ? '' : errorText(error);
            setPollLine(`Verificare ${tick}: eroare - ${text !== '' ? text : 'necunoscută'}`);
          },
        );
      }, POLL_INTERVAL_MS);
    },
    [fetchStatus, stopPolling, pollToken.mutateAsync],
  );

  // Leaving the screen stops the checking and the copied mark.
  useEffect(
    () => () => {
      if (timer.current !== null) clearInterval(timer.current);
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const choose = useCallback(
    (firmaId: number) => {
      chosenRef.current = firmaId;
      setChosenId(firmaId);
      fetchStatus(firmaId);
    },
    [fetchStatus],
  );

  // The first choice: the company named in the address (the badges link here with ?firma=<id>), else the active one.
  // Once a company is chosen, later changes of the active company or of the list leave the choice alone.
  const firmaParam = searchParams.get('firma');
  useEffect(() => {
    if (chosenId !== null) return;
    if (!activeCompany && !companies.data) return;
    // A company named in the address is looked for in the list: while the list is still on its way, wait for it
    // rather than settle for the active company, which may answer first.
    if (firmaParam !== null && companies.isPending) return;
    const requested = firmaParam !== null ? companies.data?.find((c) => c.id === Number(firmaParam)) : undefined;
    if (requested) {
      choose(requested.id);
      setSearchParams({}, { replace: true });
    } else if (activeCompany) {
      choose(activeCompany.id);
    }
  }, [chosenId, activeCompany, companies.data, companies.isPending, firmaParam, choose, setSearchParams]);

  const onChooseButton = (firmaId: number) => {
    chosenRef.current = firmaId;
    setChosenId(firmaId);
    setLink('');
    setSessionToken(null);
    setMessage('');
    setStatus(null);
    stopPolling();
    fetchStatus(firmaId);
  };

  const onGenerate = async () => {
    if (chosenId === null) return;
    setPreparing(true);
    setMessage('');
    try {
      const answer = await authApi.getAuthUrl(chosenId);
      setLink(answer.url);
      setSessionToken(answer.session_token);
      setCopied(false);
    } catch (error) {
      setMessage(`Eroare la generare link: ${errorText(error)}`);
    } finally {
      setPreparing(false);
    }
  };

  const onAuthorize = async () => {
    if (chosenId === null) return;
    const firmaId = chosenId;
    setPreparing(true);
    setMessage('');
    try {
      const answer = await authApi.getAuthUrl(firmaId);
      setSessionToken(answer.session_token);
      setLink(answer.url);
      await openExternal(answer.url);
      startPolling(firmaId, answer.session_token);
    } catch (error) {
      setMessage(`Eroare la autorizare: ${errorText(error)}`);
    } finally {
      setPreparing(false);
    }
  };

  const onCopy = () => {
    void copyText(link).finally(() => {
      setCopied(true);
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
    });
  };

  const onStartChecking = () => {
    if (chosenId === null || !sessionToken) return;
    startPolling(chosenId, sessionToken);
  };

  const onSaveManual = async () => {
    if (chosenId === null || manual === '') return;
    const firmaId = chosenId;
    try {
      const answer = await sendManualEntry(firmaId, manual, {
        saveToken: (id, accessToken, refresh, expiresIn) =>
          saveToken.mutateAsync({ firmaId: id, accessToken, refreshToken: refresh, expiresIn }),
        exchangeToken: (code, id) => exchangeToken.mutateAsync({ code, firmaId: id }),
      });
      setMessage(answer.message);
      setManual('');
      fetchStatus(firmaId);
    } catch (error) {
      setMessage(`Eroare: ${errorText(error)}`);
    }
  };

  const onRenew = async () => {
    if (chosenId === null) return;
    const firmaId = chosenId;
    const yes = await confirmAction(
      'Sigur vrei să reînnoiești tokenul de autorizare?',
      'Confirmare reînnoire token',
      'info',
    );
    if (!yes) return;
    setRenewing(true);
    setMessage('');
    try {
      const answer = await refreshToken.mutateAsync(firmaId);
      setMessage(answer.success ? 'Token reînnoit cu succes!' : `Eroare: ${answer.message}`);
      fetchStatus(firmaId);
    } catch (error) {
      setMessage(`Eroare la reînnoire: ${errorText(error)}`);
    } finally {
      setRenewing(false);
    }
  };

  const onRevoke = async () => {
    if (chosenId === null) return;
    const firmaId = chosenId;
    const yes = await confirmAction(
      'Sigur vrei să revoci tokenul? Va trebui să refaci autorizarea.',
      'Confirmare revocare token',
      'warning',
    );
    if (!yes) return;
    setRevoking(true);
    setMessage('');
    try {
      const answer = await revokeToken.mutateAsync(firmaId);
      setMessage(answer.success ? 'Token revocat cu succes!' : `Eroare: ${answer.message}`);
      fetchStatus(firmaId);
      setLink('');
      setSessionToken(null);
    } catch (error) {
      setMessage(`Eroare la revocare: ${errorText(error)}`);
    } finally {
      setRevoking(false);
    }
  };

  const renewButton = (
    <button type="button" onClick={onRenew} disabled={renewing} className={primaryButton}>
      {renewing ? 'Se reînnoiește...' : 'Reînnoiește token'}
    </button>
  );

  // The tax authority refused the company's token since it was stored: the stored expiry says nothing then.
  const refused = useAppStore((s) => chosenId !== null && s.refusedTokens[chosenId] === true);
  const authenticated = status?.authenticated === true && !refused;

  return (
    <section data-screen="AuthorizationPage" className="space-y-4">
      <div>
        <h1 className="text-2xl font-bold">Autorizare ANAF</h1>
        <p className="mt-1 text-sm text-gray-600">
          Generează un link de autorizare și trimite-l persoanei cu certificat digital. După autorizare, tokenul va fi
          preluat automat.
        </p>
      </div>

      {message !== '' && (
        <div
          role="status"
          data-tone={bannerTone(message)}
          className={`flex items-start justify-between gap-3 rounded border px-4 py-2 text-sm ${toneClasses[bannerTone(message)]}`}
        >
          <span>{message}</span>
          <button type="button" onClick={() => setMessage('')} className="font-bold" aria-label="Închide mesajul">
            X
          </button>
        </div>
      )}

      <div className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
        {list.length > 0 ? (
          <>
            <p className="mb-2 text-sm font-medium text-gray-700">Selectează firma</p>
            <div className="flex flex-wrap gap-2">
              {list.map((c) => (
                <button
                  key={c.id}
                  type="button"
                  aria-pressed={c.id === chosenId}
                  title={`${c.denumire} (${c.cui})`}
                  onClick={() => onChooseButton(c.id)}
                  className={`min-w-0 max-w-full rounded border px-3 py-1.5 text-left text-sm [overflow-wrap:anywhere] ${
                    c.id === chosenId
                      ? 'border-blue-600 bg-blue-600 text-white'
                      : 'border-gray-300 bg-white text-gray-800 hover:bg-gray-50'
                  }`}
                >
                  {c.denumire} ({c.cui})
                </button>
              ))}
            </div>
          </>
        ) : (
          <p className="text-sm text-gray-600">Nu există firme. Adaugă una în Setări.</p>
        )}
      </div>

      {chosenId !== null && status !== null && (
        <div
          data-testid="status-panel"
          className={`rounded-lg border p-4 ${
            authenticated
              ? 'border-green-300 bg-green-50 text-green-900'
              : 'border-amber-300 bg-amber-50 text-amber-900'
          }`}
        >
          <div className="flex items-center gap-2 font-semibold">
            {authenticated ? <ShieldCheckIcon className="h-5 w-5" /> : <WarningIcon className="h-5 w-5" />}
            {authenticated ? 'Autorizat' : refused ? 'Token refuzat de ANAF' : 'Neautorizat'}
          </div>
          <p className="mt-1 text-sm">
            {authenticated
              ? `Token valid — expiră: ${formatExpiry(status.expires_at)}${
                  status.has_refresh_token ? ' — refresh token disponibil' : ''
                }`
              : refused
                ? `ANAF a refuzat tokenul de acces al firmei (revocat sau expirat înainte de termen).${
                    status.has_refresh_token
                      ? ' Apasă Reînnoiește token sau autorizează din nou.'
                      : ' Apasă Autorizare pentru a autoriza din nou firma.'
                  }`
                : `Nu există un token valid.${
                    status.has_refresh_token
                      ? ' Refresh token disponibil — poți reînnoi.'
                      : ' Ai semnătura electronică? Apasă Autorizare.'
                  }`}
          </p>
          <div className="mt-3 flex gap-2">
            {authenticated ? (
              <>
                {status.has_refresh_token && renewButton}
                <button type="button" onClick={onRevoke} disabled={revoking} className={dangerButton}>
                  {revoking ? 'Se revocă...' : 'Revocă token'}
                </button>
              </>
            ) : status.has_refresh_token ? (
              renewButton
            ) : (
              <button type="button" onClick={onAuthorize} disabled={preparing} className={primaryButton}>
                {preparing ? 'Se pregătește...' : 'Autorizare'}
              </button>
            )}
          </div>
        </div>
      )}

      {chosenId !== null && !authenticated && (
        <div data-testid="link-panel" className="space-y-4 rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
          <div className="flex gap-2 rounded border border-blue-200 bg-blue-50 p-3 text-sm text-blue-900">
            <InfoIcon className="mt-0.5 h-4 w-4 shrink-0" />
            <p>
              Nu ai tu semnătura electronică? Generează un link și trimite-l persoanei care are semnătura digitală. După
              ce autorizează, tokenul va fi preluat automat.
            </p>
          </div>

          <div>
            <button type="button" onClick={onGenerate} disabled={preparing} className={primaryButton}>
              {preparing ? 'Se generează...' : 'Generează link de autorizare'}
            </button>
            {chosen && (
              <p className="mt-1 text-xs text-gray-600 [overflow-wrap:anywhere]">
                {`Se va genera un link unic pentru ${chosen.denumire} (CUI: ${chosen.cui})`}
              </p>
            )}
          </div>

          {link !== '' && (
            <div className="space-y-2">
              <p className="text-sm font-medium text-gray-700">Link de autorizare (cu token unic de sesiune)</p>
              <div className="flex items-start gap-2">
                <div
                  data-testid="auth-link"
                  className="max-h-24 flex-1 select-all overflow-auto break-all rounded border border-gray-300 bg-gray-50 p-2 font-mono text-xs"
                >
                  {link}
                </div>
                <button type="button" onClick={onCopy} className={secondaryButton}>
                  {copied ? 'Copiat!' : 'Copiază'}
                </button>
              </div>
              {sessionToken && (
                <p className="flex items-center gap-1 text-xs text-gray-600">
                  <LockIcon className="h-3 w-3" />
                  {`Token sesiune: ${shortToken(sessionToken)} — salvat în baza de date`}
                </p>
              )}
              <p className="text-xs text-gray-600">
                Trimite acest link persoanei cu certificat digital. După ce face autorizarea, tokenul va fi preluat
                automat.
              </p>
            </div>
          )}

          {sessionToken && (
            <div className="space-y-2">
              <button type="button" onClick={polling ? stopPolling : onStartChecking} className={secondaryButton}>
                {polling ? 'Oprește verificarea' : 'Verificare automată'}
              </button>
              {polling && (
                <div className="text-sm text-gray-700">
                  <p className="flex items-center gap-2">
                    <SpinnerIcon />
                    Se verifică automat dacă persoana a finalizat autorizarea...
                  </p>
                  <p data-testid="poll-line" className="text-xs text-gray-500">
                    {pollLine}
                  </p>
                </div>
              )}
              <p className="text-xs text-gray-500">
                {
                  '„Verificare automată" verifică la fiecare 2 secunde dacă autorizarea a fost finalizată pe baza tokenului unic de sesiune.'
                }
              </p>
            </div>
          )}

          <div className="space-y-2 border-t border-gray-200 pt-3">
            <label htmlFor="manual-token" className="block text-sm text-gray-700">
              Varianta manuală: lipește tokenul sau codul de autorizare primit de la ANAF
            </label>
            <div className="flex gap-2">
              <input
                id="manual-token"
                type="text"
                value={manual}
                onChange={(e) => setManual(e.target.value)}
                placeholder="Token JWT sau cod autorizare ANAF"
                className={`${controlClass} flex-1`}
              />
              <button type="button" onClick={onSaveManual} disabled={manual === ''} className={primaryButton}>
                Salvează token
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
