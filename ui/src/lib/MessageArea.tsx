/** A screen's message area: the last failure or success of an action, each shown only while non-empty. */
export function MessageArea({ error, success }: { error: string; success: string }) {
  return (
    <>
      {error !== '' && (
        <div role="alert" className="rounded border border-red-300 bg-red-50 px-4 py-2 text-sm text-red-800">
          {error}
        </div>
      )}
      {success !== '' && (
        <div role="status" className="rounded border border-green-300 bg-green-50 px-4 py-2 text-sm text-green-800">
          {success}
        </div>
      )}
    </>
  );
}
