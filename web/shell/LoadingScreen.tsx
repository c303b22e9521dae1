import { LoaderCircle } from 'lucide-react';

export function LoadingScreen() {
  return (
    <div
      data-screen="loading"
      className="flex min-h-screen flex-col items-center justify-center gap-4 bg-slate-50 p-8 text-center text-slate-700"
    >
      <LoaderCircle className="h-12 w-12 animate-spin text-amber-500" aria-hidden />
      <h1 className="text-2xl font-bold">جاري تهيئة زلفورا...</h1>
      <p className="text-sm text-slate-500">جاري مزامنة قاعدة البيانات المحلية ومسح قواعد العمل.</p>
    </div>
  );
}
