import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, render, renderHook, waitFor } from '@testing-library/react';
import { useRef, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useListPages } from '../api/queries';
import type { ListPage } from '../api/types';
import { createQueryClient } from '../shell/queryClient';
import { usePagedRows } from './virtualRows';

let client: QueryClient;

function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  client = createQueryClient();
});

afterEach(() => {
  client.clear();
});

describe('a new search typed far down a long list', () => {
  /** Every range of rows the list asks for, with the search it asks them under. */
  const asked: { search: string; start: number; end: number }[] = [];

  function List({ search }: { search: string }) {
    const box = useRef<HTMLDivElement>(null);
    usePagedRows(box, { estimate: 40, resetKey: search }, (start, end) => {
      asked.push({ search, start, end });
      return { countMatching: 5000 };
    });
    return (
      <div ref={box} data-testid="box">
        <div />
      </div>
    );
  }

  it('asks the new search only for the rows at the top, where its answer is shown', async () => {
    asked.length = 0;
    const view = render(<List search="" />);
    const box = view.getByTestId('box');
    await waitFor(() => expect(asked.at(-1)?.end).toBeGreaterThan(0));
    box.scrollTop = 150_000;
    box.dispatchEvent(new Event('scroll'));
    await waitFor(() => expect(asked.at(-1)!.start).toBeGreaterThan(3000));

    view.rerender(<List search="p" />);
    await act(async () => {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    });
    const forNewSearch = asked.filter((a) => a.search === 'p');
    expect(forNewSearch.length).toBeGreaterThan(0);
    for (const a of forNewSearch) expect(a.start).toBe(0);
    expect(box.scrollTop).toBe(0);
  });
});

describe('the rows of a new answer', () => {
  type Row = { id: number; client: string; total: number };
  const answers: Record<string, Row[]> = {
    '': [
      { id: 1, client: 'ȘTEFĂNESCU', total: 10 },
      { id: 2, client: 'DUNĂREA', total: 20 },
      { id: 3, client: 'ȘANTIERUL NAVAL', total: 30 },
    ],
    // Row 2 unchanged, row 3 changed since, row 4 new.
    a: [
      { id: 2, client: 'DUNĂREA', total: 20 },
      { id: 3, client: 'ȘANTIERUL NAVAL', total: 35 },
      { id: 4, client: 'ALFA DISTRIBUȚIE', total: 40 },
    ],
  };
  const read = async (q: { search: string }): Promise<ListPage<Row>> => {
    const rows = answers[q.search]!.map((r) => ({ ...r }));
    return { rows, count_all: 4, count_matching: rows.length };
  };

  it('keep the objects of the rows shown before that did not change, so those rows are not drawn again', async () => {
    const { result, rerender } = renderHook(
      ({ search }: { search: string }) =>
        useListPages<Row, { search: string }>(7, { search }, (q, page) => ['rows', 7, q, page], read, 0, 3),
      { wrapper, initialProps: { search: '' } },
    );
    await waitFor(() => expect(result.current.rowAt(0)?.id).toBe(1));
    const before = [0, 1, 2].map((i) => result.current.rowAt(i)!);

    rerender({ search: 'a' });
    await waitFor(() => expect(result.current.rowAt(2)?.id).toBe(4));
    const after = [0, 1, 2].map((i) => result.current.rowAt(i)!);
    expect(after).toEqual(answers.a);
    expect(after[0]).toBe(before[1]);
    expect(after[1]).not.toBe(before[2]);
    expect(after[1]!.total).toBe(35);
    // The same answer asked again keeps its objects from one drawing to the next.
    rerender({ search: 'a' });
    expect(result.current.rowAt(1)).toBe(after[1]);
  });
});
