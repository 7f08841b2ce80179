import { describe, expect, it, vi } from 'vitest';
import { EditSession } from './edit-session.svelte';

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

	it('a cell whose editor saves as it goes just ends on leaving', async () => {
		const session = new EditSession();
		session.start('/t/a.txt', 'rating');
		expect(await session.commit()).toBe(false);
		expect(session.cell).toBeNull();
	});
});
