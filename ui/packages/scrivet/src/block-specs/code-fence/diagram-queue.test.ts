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

	it('hands the drawings on screen over together, and the others in batches or once one comes on screen', async () => {
		const drawn: string[] = [];
		// Each job's code with the drawings made when it was handed over.
		const handed: string[] = [];
		const shown = new Set(['s1', 's2', 's3']);
		// o11 is scrolled into view while o12 is drawn.
		const queue = new DiagramQueue(async (id, code) => (drawn.push(code), code === 'o12' && shown.add('o11'), svgOf(id, code)));
		const codes = ['s1', 'o1', 's2', 's3', ...Array.from({ length: 24 }, (_, i) => `o${i + 2}`)];
		const jobs = codes.map((code) => queue.request(code, () => shown.has(code)));
		jobs.forEach((job, i) => void job.svg.then(() => handed.push(`${codes[i]}@${drawn.length}`)));
		await Promise.all(jobs.slice(0, 4).map((j) => j.svg));
		expect(handed.slice(0, 3)).toEqual(['s1@3', 's2@3', 's3@3']);
		// Off screen: ten at a time; one scrolled into view is handed over before the next is drawn.
		await jobs[codes.indexOf('o10')].svg;
		await Promise.resolve();
		expect(handed.slice(3)).toEqual(Array.from({ length: 10 }, (_, i) => `o${i + 1}@13`));
		await jobs[codes.indexOf('o11')].svg;
		await Promise.resolve();
		expect(handed.slice(13)).toEqual(['o11@15', 'o12@15']);
		await Promise.all(jobs.map((j) => j.svg));
		expect(drawn).toHaveLength(codes.length);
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
