import { useState, type ReactNode } from 'react';
import { APP_VERSION, MAKER } from '../../config';
import { ExternalLink } from '../../lib/ExternalLink';
import { NEWSLETTER_EMPTY_EMAIL, subscribeNewsletter } from '../../lib/newsletter';
import { primaryButton } from '../../lib/controls';

function Tile({ className, children }: { className: string; children: ReactNode }) {
  return <div className={`flex h-12 w-12 shrink-0 items-center justify-center ${className}`}>{children}</div>;
}

function Icon({ d }: { d: string }) {
  return (
    <svg viewBox="0 0 24 24" className="h-6 w-6" fill="none" stroke="currentColor" strokeWidth={1.8} aria-hidden="true">
      <path d={d} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

const DOCUMENT_ICON = 'M7 3h7l5 5v13H7z M14 3v5h5 M9.5 13h7 M9.5 17h5';
const PADLOCK_ICON = 'M6 11h12v10H6z M8.5 11V7.5a3.5 3.5 0 017 0V11';
const PERSON_ICON = 'M12 12a4 4 0 100-8 4 4 0 000 8z M4.5 21a7.5 7.5 0 0115 0';

function ChatLogo() {
  return (
    <svg viewBox="0 0 24 24" className="h-5 w-5" fill="currentColor" aria-hidden="true">
      <path d="M12 2a10 10 0 00-8.6 15.1L2 22l5-1.3A10 10 0 1012 2zm0 18.2a8.2 8.2 0 01-4.2-1.2l-.3-.2-3 .8.8-2.9-.2-.3A8.2 8.2 0 1112 20.2zm4.5-6.1c-.2-.1-1.5-.7-1.7-.8s-.4-.1-.6.1l-.8 1c-.1.2-.3.2-.5.1a6.7 6.7 0 01-3.3-2.9c-.2-.4.2-.4.7-1.3.1-.2 0-.3 0-.4l-.8-1.8c-.2-.5-.4-.4-.6-.4h-.5a1 1 0 00-.7.3 3 3 0 00-.9 2.2 5.2 5.2 0 001.1 2.8 11.9 11.9 0 004.6 4c1.7.7 2.4.8 3.2.7a2.8 2.8 0 001.8-1.3 2.3 2.3 0 00.2-1.3c-.1-.1-.3-.2-.5-.3z" />
    </svg>
  );
}

const card = 'rounded-lg border border-gray-200 bg-white p-5';

function Newsletter() {
  const [email, setEmail] = useState('');
  const [cui, setCui] = useState('');
  const [sending, setSending] = useState(false);
  const [message, setMessage] = useState('');

  const subscribe = async () => {
    if (sending) return;
    if (email.trim() === '') {
      setMessage(NEWSLETTER_EMPTY_EMAIL);
      return;
    }
    setSending(true);
    setMessage('');
    try {
      const outcome = await subscribeNewsletter(email, cui);
      setMessage(outcome.message);
      if (outcome.ok) {
        setEmail('');
        setCui('');
      }
    } finally {
      setSending(false);
    }
  };

  return (
    <div className={card}>
      <h2 className="text-lg font-semibold text-gray-900">Abonare la noutăți</h2>
      <p className="mt-1 text-sm text-gray-600">
        Primește pe email notificări despre actualizări, funcționalități noi și modificări legislative.
      </p>
      {message !== '' && (
        <div
          role="status"
          data-tone={message.includes('succes') ? 'success' : 'error'}
          className={`mt-3 rounded border px-3 py-2 text-sm ${message.includes('succes') ? 'border-green-200 bg-green-50 text-green-800' : 'border-red-200 bg-red-50 text-red-800'}`}
        >
          {message}
        </div>
      )}
      <label className="mt-3 block text-sm font-medium text-gray-700">
        Email *
        <input
          type="email"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
          placeholder={MAKER.emailExample}
          className="mt-1 block w-full rounded border border-gray-300 px-3 py-2 text-sm font-normal"
        />
      </label>
      <label className="mt-3 block text-sm font-medium text-gray-700">
        CUI firmă (opțional)
        <input
          type="text"
          value={cui}
          onChange={(event) => setCui(event.target.value)}
          placeholder="RO12345678"
          className="mt-1 block w-full rounded border border-gray-300 px-3 py-2 text-sm font-normal"
        />
      </label>
      <button type="button" onClick={subscribe} disabled={sending} className={`${primaryButton} mt-4`}>
        {sending ? 'Se trimite...' : 'Abonează-mă'}
      </button>
    </div>
  );
}

export function AboutPage() {
  return (
    <section data-screen="AboutPage">
      <h1 className="text-2xl font-bold text-gray-900">Despre</h1>
      <div className="mt-4 space-y-4">
        <div className={card}>
          <div className="flex items-center gap-4">
            <Tile className="rounded-lg bg-blue-100 text-blue-600">
              <Icon d={DOCUMENT_ICON} />
            </Tile>
            <div>
              <h2 className="text-lg font-semibold text-gray-900">Quorvane Desktop</h2>
              <p className="text-sm text-gray-500">Versiunea {APP_VERSION}</p>
            </div>
          </div>
          <p className="mt-4 text-sm text-gray-700">
            <strong>Quorvane Desktop</strong> este o aplicație de facturare electronică cu transmitere directă în
            sistemul <strong>RO e-Factura ANAF (SPV)</strong>.
          </p>
          <p className="mt-2 text-sm text-gray-700">
            Permite emiterea de facturi, proforme și chitanțe, generarea fișierelor XML în format CIUS-RO, validarea și
            transmiterea lor către ANAF, precum și descărcarea facturilor primite de la furnizori.
          </p>
          <div className="mt-4 rounded-lg border border-green-200 bg-green-50 p-3 text-sm text-green-900">
            <p className="flex items-center gap-2">
              <span aria-hidden="true">✓</span>
              <strong>100% gratuită</strong>
            </p>
            <p className="mt-1">
              Aplicația este complet gratuită, fără abonament, fără costuri ascunse, fără limită de facturi. Gratuită
              acum și pentru totdeauna.
            </p>
          </div>
        </div>

        <div className={card}>
          <div className="flex items-center gap-4">
            <Tile className="rounded-lg bg-emerald-100 text-emerald-600">
              <Icon d={PADLOCK_ICON} />
            </Tile>
            <div>
              <h2 className="text-lg font-semibold text-gray-900">Securitate</h2>
              <p className="text-sm text-gray-500">Tokenurile tale ANAF sunt protejate</p>
            </div>
          </div>
          <p className="mt-4 text-sm text-gray-700">
            Tokenurile de acces ANAF <strong>nu sunt stocate permanent pe serverul nostru</strong>. În momentul
            autorizării, tokenurile tranzitează temporar prin server (maximum 15 minute), timp în care aplicația desktop
            le preia automat. Odată ajunse pe calculatorul tău, <strong>se șterg automat de pe server</strong> și rămân
            salvate exclusiv în baza de date locală a aplicației.
          </p>
          <p className="mt-2 text-sm text-gray-700">
            Serverul <strong>acționează doar ca un proxy</strong> pentru operațiunile OAuth2 care necesită cheia secretă
            a aplicației (autorizare, reînnoire token, revocare). Nu reține tokenuri ANAF după finalizarea transferului.
          </p>
          <p className="mt-2 text-sm text-gray-700">
            Comunicarea cu ANAF pentru operațiuni de date (upload facturi, descărcare, verificare stare) se face{' '}
            <strong>direct de pe calculatorul tău</strong>, fără a trece prin serverul nostru.
          </p>
        </div>

        <div className={card}>
          <h2 className="text-lg font-semibold text-gray-900">Contact</h2>
          <p className="mt-1 text-sm text-gray-600">
            Ai întrebări, sugestii sau ai găsit o problemă? Scrie-ne direct pe WhatsApp.
          </p>
          <ExternalLink
            href={MAKER.chatUrl}
            className="mt-3 inline-flex items-center gap-2 rounded bg-[#25D366] px-4 py-2 text-sm font-medium text-white hover:bg-[#1fb855]"
          >
            <ChatLogo />
            Scrie pe WhatsApp
          </ExternalLink>
        </div>

        <Newsletter />

        <div className={card}>
          <div className="flex items-center gap-4">
            <Tile className="rounded-full bg-slate-100 text-slate-600">
              <Icon d={PERSON_ICON} />
            </Tile>
            <div>
              <h2 className="text-lg font-semibold text-gray-900">Realizată de</h2>
              <ExternalLink href={MAKER.siteUrl} className="text-sm text-blue-600 hover:underline">
                {MAKER.siteName}
              </ExternalLink>
            </div>
          </div>
          <p className="mt-4 text-sm text-gray-700">
            Dezvoltată cu dorința de a oferi o soluție simplă, rapidă și gratuită pentru facturarea electronică în
            România.
          </p>
          <div className="mt-3 rounded bg-gray-50 p-3 text-sm text-gray-700">
            <p className="font-bold">{MAKER.legalName}</p>
            <p>CUI: {MAKER.cui}</p>
            <p>
              {MAKER.town}, jud. {MAKER.county}
            </p>
            <p>{MAKER.street}</p>
          </div>
        </div>
      </div>
    </section>
  );
}
