import { describe, expect, it, vi } from 'vitest';
import { EditSession } from './edit-session.svelte';
import { noteSubjectRenamed } from '$lib/core/subject-key';

const key = (k: string) => new KeyboardEvent('keydown', { key: k, cancelable: true });

function editing() {
	const session = new EditSession();
	const saved: string[] = [];
	let value = 'draft';
	session.start('/t/a.txt', 'name');
	session.attach('/t/a.txt', 'name', () => saved.push(value));
	return { session, saved, type: (v: string) => (value = v) };
}

describe('edit session', () => {
	it.each<[string, (s: EditSession) => unknown, string[]]>([
		['leaving the editor commits', (s) => s.commit('/t/a.txt', 'name'), ['typed']],
		['Enter commits', (s) => s.key(key('Enter'), '/t/a.txt', 'name'), ['typed']],
		['a press outside commits', (s) => s.commit(), ['typed']],
		['Escape cancels', (s) => s.key(key('Escape'), '/t/a.txt', 'name'), []],
		['a blur for another cell commits nothing', (s) => s.commit('/t/b.txt', 'name'), []]
	])('%s', async (_name, act, expected) => {
		const { session, saved, type } = editing();
		type('typed');
		await act(session);
		expect(saved).toEqual(expected);
	});

	it('saves once: the blur after Enter, and the blur after Escape, find nothing to commit', async () => {
		const entered = editing();
		entered.session.key(key('Enter'), '/t/a.txt', 'name');
		await entered.session.commit('/t/a.txt', 'name');
		expect([entered.saved, entered.session.cell]).toEqual([['draft'], null]);

		const escaped = editing();
		escaped.session.key(key('Escape'), '/t/a.txt', 'name');
		await escaped.session.commit('/t/a.txt', 'name');
		expect(escaped.saved).toEqual([]);
	});

	// A browser blurs a focused field as it is removed or moved, before the editor's teardown runs.
	type Blur = 'left' | 'moved' | 'redrawn' | 'row left the listing' | 'removed for good';
	it.each<[Blur, string[], boolean]>([
		['left', ['typed'], false],
		['moved', [], true],
		['redrawn', [], true],
		['row left the listing', [], true],
		['removed for good', ['typed'], false]
	])('a blur of a field (%s) saves %j, the edit left open: %s', async (blur, expected, open) => {
		const saved: string[] = [];
		const listed = blur !== 'row left the listing';
		const session = new EditSession({ memberOf: () => 'm1', pathOf: () => '/t/a.txt', lists: () => listed });
		const field = document.body.appendChild(document.createElement('input'));
		field.value = 'typed';
		session.start('/t/a.txt', 'title');
		const detach = session.attach('/t/a.txt', 'title', () => saved.push(field.value), () => field.value);
		field.focus();
		if (blur === 'left') field.blur();
		session.leave('/t/a.txt', 'title', field);
		if (blur === 'moved') {
			document.body.appendChild(field);
			field.focus();
		} else if (blur !== 'left') {
			field.remove();
			detach();
		}
		if (blur === 'redrawn') {
			expect(session.takeDraft('/t/a.txt', 'title')?.text).toBe('typed');
			session.attach('/t/a.txt', 'title', () => saved.push('again'), () => '');
		}
		await Promise.resolve();
		await Promise.resolve();
		expect(saved).toEqual(expected);
		expect(session.cell !== null).toBe(open);
		if (blur === 'row left the listing') expect(session.takeDraft('/t/a.txt', 'title')?.text).toBe('typed');
		field.remove();
	});

	/** Edits `cell` of a.txt and commits it with `save`. */
	function commitWith(session: EditSession, cell: string, save: () => unknown) {
		session.start('/t/a.txt', cell);
		session.attach('/t/a.txt', cell, save);
		return session.commit();
	}

	/** A save that records `cell` once its `finish` is called. */
	function heldSave(cell: string, saved: string[]) {
		let finish = () => {};
		const save = () => new Promise<void>((resolve) => (finish = () => resolve(void saved.push(cell))));
		return { save, finish: () => finish() };
	}

	it('saves a commit made while another cell is saving at once, not after it or in its place', async () => {
		const session = new EditSession();
		const saved: string[] = [];
		const url = heldSave('url', saved);
		const urlDone = commitWith(session, 'url', url.save);
		expect(await commitWith(session, 'time', () => saved.push('time'))).toBe(true);
		expect([session.cell, session.committing, saved]).toEqual([null, true, ['time']]);
		url.finish();
		expect([await urlDone, saved, session.committing]).toEqual([true, ['time', 'url'], false]);
	});

	it("saves a second commit of the same cell after the first's save, also when that one failed", async () => {
		const session = new EditSession();
		const saved: string[] = [];
		const first = heldSave('name', saved);
		const firstDone = commitWith(session, 'name', first.save);
		const second = commitWith(session, 'name', () => saved.push('again'));
		await new Promise((r) => setTimeout(r, 0));
		expect(saved).toEqual([]);
		first.finish();
		expect([await firstDone, await second, saved]).toEqual([true, true, ['name', 'again']]);

		const failed = commitWith(session, 'name', () => Promise.reject(new Error('core gone')));
		const after = commitWith(session, 'name', () => saved.push('after'));
		await expect(failed).rejects.toThrow('core gone');
		expect(await after).toBe(true);
		expect(saved).toEqual(['name', 'again', 'after']);
	});

	it.each<[string, string[], boolean]>([
		['keeps the edit when the listing changed around the item', ['/t/a.txt', '/t/new.txt'], true],
		['ends the edit unsaved when the item left the listing', ['/t/b.txt'], false]
	])('%s', async (_name, listed, stays) => {
		const { session, saved } = editing();
		session.reconcile((path) => listed.includes(path));
		expect(session.isEditing('/t/a.txt', 'name')).toBe(stays);
		await session.commit('/t/a.txt', 'name');
		expect(saved).toEqual(stays ? ['draft'] : []);
	});

	/**
	 * A Workspace member a.txt edited in its Price cell, its editor holding "typed"; `moves` are the
	 * listing's and the Workspace's changes in order, each followed by the listing effect's reconcile.
	 */
	type Step = { listed?: string[]; member?: string | null; wait?: number };
	it.each<[string, Step[], string | null]>([
		['follows a member the listing shows moved before the Workspace does', [{ listed: ['/t/b.txt'] }, { member: '/t/b.txt' }], '/t/b.txt'],
		['follows a member the Workspace shows moved before the listing does', [{ member: '/t/b.txt' }, { listed: ['/t/b.txt'] }], '/t/b.txt'],
		['follows a member moved by way of a path the listing never shows', [{ listed: [] }, { member: '/t/sub/x.txt' }, { member: '/t/b.txt', listed: ['/t/b.txt'] }], '/t/b.txt'],
		['follows a member the Workspace names again once it has read its members again', [{ listed: ['/t/b.txt'] }, { member: null }, { member: '/t/b.txt' }], '/t/b.txt'],
		['ends unsaved when the member is gone', [{ listed: [] }, { member: null }, { wait: 3000 }], null],
		['ends unsaved when the member moved out of the listing', [{ listed: [] }, { member: '/elsewhere/a.txt' }, { wait: 3000 }], null],
		['ends unsaved when the Workspace never names a new path', [{ listed: [] }, { wait: 3000 }], null]
	])('%s', async (_name, steps, endsAt) => {
		vi.useFakeTimers();
		try {
			let listed = ['/t/a.txt'];
			let memberAt: string | undefined = '/t/a.txt';
			const session = new EditSession({ memberOf: (p) => (p === '/t/a.txt' ? 'm1' : undefined), pathOf: (m) => (m === 'm1' ? memberAt : undefined) });
			session.start('/t/a.txt', 'price', document.createElement('div'));
			// The editor is removed with its row; its blur finds the edit going on.
			session.attach('/t/a.txt', 'price', () => {}, () => 'typed')();
			expect(await session.commit('/t/a.txt', 'price')).toBe(false);
			for (const { listed: next, member, wait } of steps) {
				if (next) listed = next;
				if (member !== undefined) memberAt = member ?? undefined;
				if (wait) vi.advanceTimersByTime(wait);
				session.reconcile((p) => listed.includes(p));
			}
			expect(session.cell?.filePath ?? null).toBe(endsAt);
			if (!endsAt) return;
			// A press outside is judged against the cell drawn at the new path, not the removed one.
			expect(session.cell?.element).toBeNull();
			// The editor drawn at the new path goes on with the text typed and saves it there.
			expect(session.takeDraft(endsAt, 'price')?.text).toBe('typed');
			const saved: string[] = [];
			session.attach(endsAt, 'price', () => saved.push(`${endsAt}: typed`));
			await session.commit(endsAt, 'price');
			expect(saved).toEqual([`${endsAt}: typed`]);
		} finally {
			vi.useRealTimers();
		}
	});

	it('ends at once an edit of an item that is no Workspace member, and carries no draft into a new edit', () => {
		const session = new EditSession({ memberOf: () => undefined, pathOf: () => undefined });
		session.start('/t/a.txt', 'name');
		session.attach('/t/a.txt', 'name', () => {}, () => 'typed')();
		session.reconcile(() => false);
		expect(session.cell).toBeNull();
		session.start('/t/a.txt', 'name');
		expect(session.takeDraft('/t/a.txt', 'name')).toBeUndefined();
	});

	// An item the Workspace names no member for yet (a file that just appeared), renamed by another
	// program; the window hears the rename and the listing shows it, in either order. Each row has a
	// folder of its own: the renames heard are the window's.
	it.each<[string, { heard?: string; listed: string[]; wait?: number }[], string | null]>([
		['follows a rename heard with the listing', [{ heard: 'b.txt', listed: ['b.txt'] }], 'b.txt'],
		['follows a rename heard before the listing shows it', [{ heard: 'b.txt', listed: [] }, { listed: ['b.txt'] }], 'b.txt'],
		['follows a rename of its folder', [{ heard: '', listed: ['a.txt'] }], 'a.txt'],
		['ends when the renamed file is never listed', [{ heard: 'b.txt', listed: [] }, { listed: [], wait: 3000 }], null],
		['ends at once when no rename was heard', [{ listed: [] }], null]
	])('an edit of an item with no member %s', async (name, steps, endsAt) => {
		const from = `/${name.replace(/ /g, '-')}`;
		const to = `${from}-new`;
		vi.useFakeTimers();
		try {
			const session = new EditSession({ memberOf: () => undefined, pathOf: () => undefined });
			session.start(`${from}/a.txt`, 'title');
			session.attach(`${from}/a.txt`, 'title', () => {}, () => 'typed')();
			for (const { heard, listed, wait } of steps) {
				// A file renamed within its folder, or the folder renamed.
				if (heard !== undefined) noteSubjectRenamed(heard ? `${from}/a.txt` : from, heard ? `${from}/${heard}` : to);
				if (wait) vi.advanceTimersByTime(wait);
				const shown = listed.map((f) => `${heard === '' ? to : from}/${f}`);
				session.reconcile((p) => shown.includes(p));
			}
			const expected = endsAt && `${steps[0].heard === '' ? to : from}/${endsAt}`;
			expect(session.cell?.filePath ?? null).toBe(expected);
			if (expected) expect(session.takeDraft(expected, 'title')?.text).toBe('typed');
		} finally {
			vi.useRealTimers();
		}
	});

	it('a cell whose editor saves as it goes just ends on leaving', async () => {
		const session = new EditSession();
		session.start('/t/a.txt', 'rating');
		expect(await session.commit()).toBe(false);
		expect(session.cell).toBeNull();
	});
});
