// A Page's body holds background work back (what waits for no foreground load, the large icon
// sets) while its note is on its way, until the body shows it or something in its place.
import { cleanup, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { whenNoForegroundLoad } from '$lib/core/foreground-loads';
import PageBody from './PageBody.svelte';
import { BODY_HOLD_LIMIT_MS, type PageBodySource, type PageDocument } from './page-surface.logic';

afterEach(cleanup);

function loadingNote() {
	const doc = $state({ loading: true, loadError: null as string | null, isTooLarge: false, content: '', originalContent: '', isDirty: false, saving: false });
	const note = Object.assign(doc, { setContent: vi.fn(), save: vi.fn(async () => true), registerEditor: vi.fn(), unregisterEditor: vi.fn() }) as unknown as PageDocument;
	const body: PageBodySource = { doc: note, path: '/ws/a.txt', remoteImageKey: 'note:/ws/a.txt', reload: vi.fn() };
	return { doc, body };
}

const settled = () => {
	let done = false;
	void whenNoForegroundLoad().then(() => (done = true));
	return () => done;
};

it.each([
	['its note could not be read', (doc: ReturnType<typeof loadingNote>['doc']) => Object.assign(doc, { loading: false, loadError: 'No such note' })],
	['its note is too large to edit', (doc: ReturnType<typeof loadingNote>['doc']) => Object.assign(doc, { loading: false, isTooLarge: true })],
	['it is closed', (_: unknown, unmount: () => void) => unmount()]
])('holds background work while its note loads, until %s', async (_, settle) => {
	const { doc, body } = loadingNote();
	const { unmount } = render(PageBody, { body, mode: 'editor' });
	const idle = settled();
	await new Promise((r) => setTimeout(r, 20));
	expect(idle()).toBe(false);
	settle(doc, unmount);
	flushSync();
	await vi.waitFor(() => expect(idle()).toBe(true));
});

it('lets background work go after its limit when the note never comes', async () => {
	vi.useFakeTimers();
	try {
		render(PageBody, { body: loadingNote().body, mode: 'editor' });
		const idle = settled();
		await vi.advanceTimersByTimeAsync(BODY_HOLD_LIMIT_MS - 100);
		expect(idle()).toBe(false);
		await vi.advanceTimersByTimeAsync(200);
		expect(idle()).toBe(true);
	} finally {
		vi.useRealTimers();
	}
});
