// Which Formula properties read the clock: "now" ticks each minute, "today" each local midnight.
import type { PropertyDef } from '../model/workspace-fields';

export interface ClockDependencies {
	minute: Set<string>;
	day: Set<string>;
}

interface Node {
	kind?: string;
	functionName?: string;
	arguments?: Node[];
	items?: Node[];
	operand?: Node;
	left?: Node;
	right?: Node;
	condition?: Node;
	whenTrue?: Node;
	whenFalse?: Node;
}

function walk(node: Node | null | undefined, found: { minute: boolean; day: boolean }, depth = 0): void {
	// A tree deeper than any formula a person writes is not walked further.
	if (!node || typeof node !== 'object' || depth > 512) return;
	const next = (n: Node | undefined) => walk(n, found, depth + 1);
	switch (node.kind) {
		case 'call':
			if (node.functionName === 'now') found.minute = true;
			if (node.functionName === 'today') found.day = true;
			for (const a of node.arguments ?? []) next(a);
			return;
		case 'list':
			for (const i of node.items ?? []) next(i);
			return;
		case 'unary':
			return next(node.operand);
		case 'binary':
			next(node.left);
			return next(node.right);
		case 'conditional':
			next(node.condition);
			next(node.whenTrue);
			return next(node.whenFalse);
	}
}

export function computeClockDependencies(properties: readonly PropertyDef[]): ClockDependencies {
	const formulas = properties.filter((p) => p.type === 'formula' && p.config?.formula);
	const result: ClockDependencies = { minute: new Set(), day: new Set() };
	for (const f of formulas) {
		const found = { minute: false, day: false };
		walk(f.config!.formula!.ast as Node, found);
		if (found.minute) result.minute.add(f.id);
		if (found.day) result.day.add(f.id);
	}
	// A Formula that reads a clock-driven Formula follows the same clock.
	for (let pass = 0; pass < formulas.length; pass++) {
		let changed = false;
		for (const f of formulas) {
			const deps = f.config!.formula!.dependencies ?? [];
			for (const clock of [result.minute, result.day])
				if (!clock.has(f.id) && deps.some((d) => clock.has(d))) {
					clock.add(f.id);
					changed = true;
				}
		}
		if (!changed) break;
	}
	return result;
}

/** The next whole minute of the epoch; a full minute when now is exactly on one. */
export const msToNextMinute = (now: number) => 60_000 - (now % 60_000);

/** The next local midnight, at least 1 ms away. */
export function msToNextLocalMidnight(now: number): number {
	const d = new Date(now);
	const next = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
	return Math.max(1, next - now);
}
