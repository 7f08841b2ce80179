// @vitest-environment node
// Onboarding and settings figures against their goals.
import { bench, describe } from 'vitest';
import { buildTreeRows, type WorkspaceFile } from '../src/lib/settings/known-workspaces.logic';
import { HelpManager } from '../src/lib/help/help-manager.svelte';
import type { SpotMeasure } from '../src/lib/help/help.visibility.logic';

// The Known Workspaces inspector's tree of 50,000 member paths: 50 folders of 10 subfolders,
// numbered names that only natural order sorts right, given in shuffled order.
const MEMBERS = 50_000;
const members: WorkspaceFile[] = Array.from({ length: MEMBERS }, (_, i) => {
	const name = `Photo ${i % 100}.jpg`;
	return { path: `Album ${i % 50}/Day ${Math.floor(i / 50) % 10}/${name}`, filename: name };
});
for (let i = members.length - 1; i > 0; i--) {
	const j = (i * 7919) % (i + 1);
	[members[i], members[j]] = [members[j], members[i]];
}

describe(`Known Workspaces tree rows for ${MEMBERS.toLocaleString('en')} member paths in natural order (goal: 200 ms)`, () => {
	bench('sort and build the rows', () => {
		buildTreeRows(members);
	}, { iterations: 10, warmupIterations: 2 });
});

// Help mode: one pass over 1,000 registered spots (the redraw a scroll or resize makes while Alt
// is held: titles restored, each spot measured and tested against the window, titles of the
// visible ones set aside), against 8 ms (half a frame). The measure answers recorded boxes, so the
// figure is the pass's own cost, not a style engine's.
const SPOTS = 1_000;

/** The little of an element and of the window the pass touches. */
class FakeElement {
	#attributes = new Map<string, string>();
	getAttribute = (name: string) => this.#attributes.get(name) ?? null;
	setAttribute = (name: string, value: string) => void this.#attributes.set(name, value);
	removeAttribute = (name: string) => void this.#attributes.delete(name);
}
const listeners = { addEventListener: () => {}, removeEventListener: () => {} };

function helpPass() {
	const boxes = new Map<Element, SpotMeasure>();
	let offset = 0;
	const help = new HelpManager({
		document: listeners as unknown as Document,
		window: { ...listeners, innerWidth: 1_400, innerHeight: 900 } as unknown as Window,
		measure: (el) => {
			const m = boxes.get(el)!;
			// A scroll moves every box, so each pass finds another set on screen.
			return { ...m, box: { ...m.box, top: m.box.top - offset, bottom: m.box.bottom - offset } };
		},
		isTutorialOpen: () => false
	});
	for (let i = 0; i < SPOTS; i++) {
		const el = new FakeElement() as unknown as Element;
		if (i % 2 === 0) el.setAttribute('title', `Control ${i}`);
		const top = (i % 250) * 24;
		const left = Math.floor(i / 250) * 300;
		boxes.set(el, {
			connected: true,
			display: i % 17 === 0 ? 'none' : 'block',
			visibility: 'visible',
			opacity: '1',
			box: { top, left, bottom: top + 20, right: left + 280, width: 280, height: 20 }
		});
		help.register(el, { label: `Control ${i}`, shortDescription: 'Does a thing.', extendedDescription: 'Does a thing **well**.' });
	}
	help.activate();
	return () => {
		offset = (offset + 37) % 2_000;
		help.relayout();
	};
}

describe(`help mode over ${SPOTS.toLocaleString('en')} spots (goal: 8 ms a pass)`, () => {
	const pass = helpPass();
	bench('scroll redraw: measure, test and set titles aside', pass, { iterations: 200, warmupIterations: 20 });
});
