// Keeps one page's rendering fault inside that page: the shell, its navigation
// and the other tabs stay usable, and the user is told what happened.
import { AlertTriangle } from 'lucide-react';
import { Component, type ErrorInfo, type ReactNode } from 'react';

export const TEXT_PAGE_FAILED = 'تعذّر عرض هذه الصفحة بسبب بيانات غير متوقعة. بياناتك محفوظة ولم يتغير شيء؛ انتقل إلى قسم آخر أو أعد المحاولة.';
export const TEXT_PAGE_RETRY = 'إعادة المحاولة';

interface Props {
  children: ReactNode;
}

interface State {
  failed: boolean;
}

export class PageErrorBoundary extends Component<Props, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[PageErrorBoundary] page failed to render', error, info.componentStack);
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div role="alert" data-testid="page-error" className="mx-auto flex max-w-xl flex-col items-center gap-3 rounded-2xl border border-rose-200 bg-rose-50 p-8 text-center">
        <AlertTriangle className="h-10 w-10 text-rose-600" aria-hidden />
        <p className="font-bold text-rose-900">{TEXT_PAGE_FAILED}</p>
        <button
          type="button"
          onClick={() => this.setState({ failed: false })}
          className="rounded-xl bg-rose-700 px-4 py-2 text-sm font-bold text-white hover:bg-rose-800"
        >
          {TEXT_PAGE_RETRY}
        </button>
      </div>
    );
  }
}
