// @vitest-environment node
import { searchStatusText } from './search-status';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createGenerationCounter, PaneSearchService, type PaneSearchHost } from './pane-search-service.svelte';
import { makeFileEntry } from '../file-entry';

type Call = { name: string; args: Record<string, unknown> };

function setup(options: { path?: string; open?: boolean; answer?: (args: Record<string, unknown>) => Promise<unknown> } = {}) {
	const calls: Call[] = [];
	const counter = createGenerationCounter(() => 0);
	const host: PaneSearchHost = {
		invoke: vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			if (name === 'search_files_cmd')
				return options.answer ? options.answer(args) : { files: [{ entry: makeFileEntry('needle.txt', '/f/needle.txt') }], totalMatches: 1, truncated: false };
			return null;
		}) as PaneSearchHost['invoke'],
		panePath: () => options.path ?? '/f',
		panelOpen: () => options.open ?? true,
		requestViewValues: vi.fn(),
		syncColumnOverlay: vi.fn(),
		nextGeneration: counter
	};
	const search = new PaneSearchService(host);
	const sent = () => calls.filter((c) => c.name === 'search_files_cmd');
	return { search, host, calls, sent };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('pane search timing', () => {
	it('sends one search 200 ms after the last key, with the pane folder in its scope', async () => {
		const { search, sent } = setup();
		for (const text of ['a', 'ab', 'abc']) {
			search.text = text;
			// The status says a search is coming from the first key, never "0 matches".
			expect(searchStatusText(search)).toBe('Searching…');
			await vi.advanceTimersByTimeAsync(100);
		}
		expect(sent()).toHaveLength(0);
		await vi.advanceTimersByTimeAsync(100);
		expect(sent()).toHaveLength(1);
		expect(sent()[0].args.query).toMatchObject({ text: 'abc', scope: { kind: 'pane', path: '/f', recursive: false }, maxResults: 1000 });
		expect(search.results.map((h) => h.entry.name)).toEqual(['needle.txt']);
		expect(search.totalMatches).toBe(1);
		expect(searchStatusText(search)).toBe('1 match');
		expect(search.isActiveInPane).toBe(true);
	});

	it('clears at once when the field is emptied, and Enter searches without waiting', async () => {
		const { search, sent } = setup();
		search.text = 'abc';
		await search.flushSearch();
		expect(sent()).toHaveLength(1);
		const before = search.version;
		search.text = '   ';
		expect(search.results).toEqual([]);
		expect(search.version).toBe(before + 1);
		expect(search.isActiveInPane).toBe(false);
		await vi.advanceTimersByTimeAsync(500);
		expect(sent()).toHaveLength(1);
	});

	it('switching the target to file content turns a glob into a simple search', () => {
		const { search } = setup();
		search.mode = 'glob';
		search.target = 'content';
		expect(search.mode).toBe('simple');
		search.mode = 'regex';
		search.target = 'content';
		expect(search.mode).toBe('regex');
	});

	it('cancels the earlier run first and drops its late answer', async () => {
		const answers: ((v: unknown) => void)[] = [];
		const { search, calls } = setup({ answer: () => new Promise((resolve) => answers.push(resolve)) });
		search.text = 'one';
		const first = search.flushSearch();
		search.text = 'two';
		const second = search.flushSearch();
		await vi.advanceTimersByTimeAsync(0);
		const names = calls.map((c) => c.name);
		expect(names).toEqual(['search_files_cmd', 'search_cancel_cmd', 'search_files_cmd']);
		const [firstGen, cancelled, secondGen] = calls.map((c) => c.args.generation);
		expect(cancelled).toBe(firstGen);
		expect(secondGen).not.toBe(firstGen);
		answers[1]({ files: [{ entry: makeFileEntry('two', '/f/two') }], truncated: false });
		answers[0]({ files: [{ entry: makeFileEntry('one', '/f/one') }], truncated: false });
		await Promise.all([first, second]);
		expect(search.results.map((h) => h.entry.name)).toEqual(['two']);
		expect(search.isSearching).toBe(false);
	});

	it('a failed run shows the core message in place of a match count', async () => {
		const { search } = setup({ answer: async () => Promise.reject('invalid regular expression: missing )') });
		search.mode = 'regex';
		search.text = '(';
		await search.flushSearch();
		expect(search.results).toEqual([]);
		expect(search.error).toBe('invalid regular expression: missing )');
	});

	it('a pane scope without a folder sends nothing; clear cancels the run in the core', async () => {
		const none = setup({ path: '' });
		none.search.scope = { kind: 'pane', recursive: false };
		none.search.text = 'x';
		await none.search.flushSearch();
		expect(none.sent()).toHaveLength(0);

		const { search, calls } = setup();
		search.text = 'x';
		await search.flushSearch();
		search.clear();
		expect(calls.at(-1)).toEqual({ name: 'search_cancel_cmd', args: { generation: calls[0].args.generation } });
		expect(search.text).toBe('');
	});
});

describe('search run numbers', () => {
	it('are unique across the panes of a window and start at a multiple of 2^32 below 2^53', () => {
		const next = createGenerationCounter(() => 0.999999);
		const first = next();
		expect((first - 1) % 2 ** 32).toBe(0);
		expect(first).toBeLessThan(2 ** 53);
		// Two panes drawing from the window's counter never hold the same number.
		const shared = createGenerationCounter(() => 0.5);
		expect(new Set([shared(), shared(), shared()]).size).toBe(3);
	});
});
