import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reloadPage } from './reload';
import { primaryButton } from '../lib/controls';

export const UNKNOWN_ERROR = 'Eroare necunoscută';

interface Props {
  children: ReactNode;
}

interface State {
  /** The caught error's message; null while nothing was caught. */
  message: string | null;
}

function messageOf(error: unknown): string {
  if (error !== null && typeof error === 'object') {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return UNKNOWN_ERROR;
}

/**
 * Catches what the layout or a screen throws while rendering and puts the error screen in place of the whole
 * interface. Errors of event handlers and command calls are not rendering errors: the screens report those.
 */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { message: null };

  static getDerivedStateFromError(error: unknown): State {
    return { message: messageOf(error) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('ErrorBoundary a prins o eroare:', error, info.componentStack);
  }

  private readonly reload = (): void => {
    this.setState({ message: null });
    reloadPage();
  };

  override render(): ReactNode {
    const { message } = this.state;
    if (message === null) return this.props.children;
    return (
      <div role="alert" className="flex min-h-screen items-center justify-center bg-gray-100 p-6">
        <div className="w-full max-w-lg text-center">
          <div className="mb-4 text-6xl" aria-hidden="true">
            ⚠️
          </div>
          <h1 className="mb-2 text-2xl font-bold text-gray-800">A apărut o eroare neașteptată</h1>
          <p className="mb-4 text-gray-600">
            Aplicația a întâmpinat o problemă la afișarea acestei pagini. Datele tale sunt în siguranță.
          </p>
          {message !== '' && (
            <pre className="mb-4 max-h-40 overflow-auto whitespace-pre-wrap rounded bg-gray-200 p-3 text-left text-sm text-gray-700">
              {message}
            </pre>
          )}
          <button type="button" onClick={this.reload} className={primaryButton}>
            Reîncarcă aplicația
          </button>
        </div>
      </div>
    );
  }
}
