// Test helpers for document descriptions: the texts a description prints, in reading order.

/** Every text of the description, each text run joined, in document order. */
export function textsOf(node: unknown): string[] {
  const out: string[] = [];
  const walk = (n: unknown): void => {
    if (typeof n === 'string') {
      out.push(n);
      return;
    }
    if (Array.isArray(n)) {
      n.forEach(walk);
      return;
    }
    if (n === null || typeof n !== 'object') return;
    const o = n as Record<string, unknown>;
    if ('text' in o) {
      out.push(runText(o.text));
      return;
    }
    for (const key of ['stack', 'columns', 'content']) if (key in o) walk(o[key]);
    if (o.table && typeof o.table === 'object') walk((o.table as { body: unknown }).body);
  };
  const runText = (t: unknown): string =>
    typeof t === 'string' || typeof t === 'number'
      ? String(t)
      : Array.isArray(t)
        ? t.map(runText).join('')
        : t && typeof t === 'object' && 'text' in t
          ? runText((t as { text: unknown }).text)
          : '';
  walk(node);
  return out;
}
