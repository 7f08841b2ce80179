import { describe, expect, it } from 'vitest';
import type { PropertyBrowserGroupQuery, PropertyBrowserMembersPage, PropertyBrowserProjectionFile } from '$lib/workspace/tags/workspace-tag-index.svelte';
import { FIRST_PAGE, GroupMembers } from './group-members.svelte';

const file = (i: number): PropertyBrowserProjectionFile => ({
	path: `/w/f${String(i).padStart(5, '0')}.txt`,
	workspaceId: 'W',
	fileId: `id${i}`,
	workspaceRootPath: '/w',
	workspaceDisplayName: 'Work',
	isDir: false,
	available: true,
	tags: ['T']
});

/** A core of `count` members whose answers wait until let go, recording each read. */
function core(count: number) {
	let files = Array.from({ length: count }, (_, i) => file(i));
	const reads: { offset: number; limit?: number; answer: () => void }[] = [];
	const read = (_group: PropertyBrowserGroupQuery, offset: number, limit?: number) =>
		new Promise<PropertyBrowserMembersPage>((resolve) => {
			reads.push({ offset, limit, answer: () => resolve({ count: files.length, offset, files: files.slice(offset, limit === undefined ? undefined : offset + limit) }) });
		});
	return { read, reads, setCount: (n: number) => (files = Array.from({ length: n }, (_, i) => file(i))) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const labels = (m: GroupMembers, id: string) => (m.rows[id] ?? []).map((r) => r.label);

describe('group members', () => {
	it('shows a big group\'s first screen from the first read, then all of it from one more', async () => {
		const c = core(10_000);
		const m = new GroupMembers(c.read);
		const done = m.load('tag:T', { tag: 'T' });
		expect(c.reads.map((r) => [r.offset, r.limit])).toEqual([[0, FIRST_PAGE]]);
		c.reads[0].answer();
		await settle();
		expect(labels(m, 'tag:T')).toHaveLength(FIRST_PAGE);
		const first = m.rows['tag:T'];
		expect(c.reads[1]).toMatchObject({ offset: FIRST_PAGE, limit: undefined });
		c.reads[1].answer();
		await done;
		expect(labels(m, 'tag:T')).toHaveLength(10_000);
		expect(labels(m, 'tag:T')[9_999]).toBe('f09999.txt');
		// The first screen's rows are the ones drawn already.
		expect(m.rows['tag:T'].slice(0, FIRST_PAGE)).toEqual(first);
	});

	it.each([
		['a small group is read once', 5, 1, 5],
		['a group that grew between the reads is read whole again', 100, 3, 120]
	])('%s', async (_name, count, reads, shown) => {
		const c = core(count);
		const m = new GroupMembers(c.read);
		const done = m.load('tag:T', { tag: 'T' });
		c.reads[0].answer();
		await settle();
		if (count > FIRST_PAGE) {
			c.setCount(120);
			c.reads[1].answer();
			await settle();
			c.reads[2].answer();
		}
		await done;
		expect(c.reads).toHaveLength(reads);
		expect(labels(m, 'tag:T')).toHaveLength(shown);
	});

	it('opens a group read ahead with the first screen read already, and reads ahead no group shown or read again', async () => {
		const c = core(100);
		const m = new GroupMembers(c.read);
		m.readAhead('tag:T', { tag: 'T' });
		m.readAhead('tag:T', { tag: 'T' });
		expect(c.reads.map((r) => [r.offset, r.limit])).toEqual([[0, FIRST_PAGE]]);
		c.reads[0].answer();
		await settle();
		const done = m.load('tag:T', { tag: 'T' });
		await settle();
		expect(labels(m, 'tag:T')).toHaveLength(FIRST_PAGE);
		expect(c.reads.map((r) => [r.offset, r.limit])).toEqual([
			[0, FIRST_PAGE],
			[FIRST_PAGE, undefined]
		]);
		c.reads[1].answer();
		await done;
		m.readAhead('tag:T', { tag: 'T' });
		m.dropReadAhead();
		expect(c.reads).toHaveLength(2);
		expect(labels(m, 'tag:T')).toHaveLength(100);
	});

	it('keeps a shown group\'s rows while it is read again, and drops a read that a later one overtook', async () => {
		const c = core(3);
		const m = new GroupMembers(c.read);
		const first = m.load('tag:T', { tag: 'T' });
		c.reads[0].answer();
		await first;
		c.setCount(2);
		const stale = m.load('tag:T', { tag: 'T' });
		expect(c.reads[1]).toMatchObject({ offset: 0, limit: undefined });
		expect(labels(m, 'tag:T')).toHaveLength(3);
		c.setCount(1);
		const latest = m.load('tag:T', { tag: 'T' });
		c.reads[2].answer();
		await latest;
		c.setCount(2);
		c.reads[1].answer();
		await stale;
		expect(labels(m, 'tag:T')).toEqual(['f00000.txt']);
		m.forget('tag:T');
		expect(m.rows['tag:T']).toBeUndefined();
	});
});
