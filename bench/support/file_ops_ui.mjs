// Shared pieces of the benchmarks that move and copy files between two Explorer panes.
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

/** The tree of the file operations benchmark: `count` files file-<i>.txt holding "content <i>". */
export async function makeTree(dir, count) {
	await mkdir(dir, { recursive: true });
	for (let i = 0; i < count; i += 256)
		await Promise.all(
			Array.from({ length: Math.min(256, count - i) }, (_, k) => writeFile(path.join(dir, `file-${i + k}.txt`), `content ${i + k}`))
		);
}

/** Seconds `run` takes, the disk synced before and after. */
export function seconds(run) {
	execFileSync('sync');
	const start = process.hrtime.bigint();
	run();
	execFileSync('sync');
	return Number(process.hrtime.bigint() - start) / 1e9;
}

// Runs in the page: every long main-thread task, in wall-clock time.
export function installLongTaskProbe() {
	window.__tasks = [];
	new PerformanceObserver((list) => {
		for (const t of list.getEntries()) window.__tasks.push({ at: performance.timeOrigin + t.startTime, duration: t.duration });
	}).observe({ type: 'longtask', buffered: true });
}

/** An expression for the page: the row count of the `index`th Files pane (an empty folder shows no grid at all, which reads as -1). */
export const rowCount = (index) =>
	`Number(document.querySelectorAll('[role="region"][aria-label="Files"]')[${index}]?.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') ?? -1)`;
