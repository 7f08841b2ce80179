// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DiagramQueue } from './diagram-queue';

const svgOf = (id: string, code: string) => `<svg id="${id}"><style>#${id} .node{}</style><marker id="${id}_end"/><g>${code}</g></svg>`;

describe('diagram queue', () => {
	it('draws the diagrams on screen first, then the others, one at a time, and drops a cancelled one', async () => {
		const order: string[] = [];
		let running = 0;
		let most = 0;
		const queue = new DiagramQueue(async (id, code) => {
			order.push(code);
			most = Math.max(most, ++running);
			await new Promise((r) => setTimeout(r, 1));
			running--;
			return svgOf(id, code);
		});
		const shown = new Set(['c']);
		const jobs = ['a', 'b', 'c', 'd'].map((code) => queue.request(code, () => shown.has(code)));
		jobs[3].cancel();
		await Promise.all(jobs.slice(0, 3).map((j) => j.svg));
		expect(order).toEqual(['c', 'a', 'b']);
		expect(most).toBe(1);
	});

	it('draws a code once; each later use has ids of its own, and a failure is not kept', async () => {
		const drawn: string[] = [];
		const queue = new DiagramQueue(async (id, code) => {
			drawn.push(code);
			if (code === 'bad') throw new Error('Parse error');
			return svgOf(id, code);
		});
		const first = await queue.request('graph', () => true).svg;
		const again = await queue.request('graph', () => true).svg;
		const kept = queue.kept('graph');
		expect(drawn).toEqual(['graph']);
		const ids = [first, again, kept].map((svg) => /id="([^"]+)"/.exec(svg!)![1]);
		expect(new Set(ids).size).toBe(3);
		expect(again).toBe(svgOf(ids[1], 'graph'));
		await expect(queue.request('bad', () => true).svg).rejects.toThrow('Parse error');
		await expect(queue.request('bad', () => true).svg).rejects.toThrow('Parse error');
		expect(drawn).toEqual(['graph', 'bad', 'bad']);
	});

	it('keeps the codes used last up to its limit', async () => {
		const drawn: string[] = [];
		const queue = new DiagramQueue(async (id, code) => (drawn.push(code), svgOf(id, code)), 2);
		for (const code of ['a', 'b', 'a', 'c', 'a', 'b']) await queue.request(code, () => true).svg;
		expect(drawn).toEqual(['a', 'b', 'c', 'b']);
	});
});
