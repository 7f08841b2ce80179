// Mermaid diagrams: the `pre.mermaid` blocks of rendered Markdown and single diagrams drawn to SVG.
// mermaid loads on first use and is set up once; the setting is global, so every caller shares it.

type Mermaid = typeof import('mermaid').default;
let mermaid: Promise<Mermaid> | null = null;
let diagramCounter = 0;

/** The one set-up: no start on load, strict security (a diagram's init directive cannot lift it), no error drawing of its own. */
export const MERMAID_CONFIG = { startOnLoad: false, securityLevel: 'strict', suppressErrorRendering: true, theme: 'neutral' } as const;

function loadMermaid(): Promise<Mermaid> {
	mermaid ??= import('mermaid').then((m) => {
		m.default.initialize({ ...MERMAID_CONFIG });
		return m.default;
	});
	mermaid.catch(() => (mermaid = null));
	return mermaid;
}

/** Starts loading mermaid for a diagram about to be drawn, so the load overlaps the page's own work. */
export function preloadMermaid(): void {
	loadMermaid().catch(() => {});
}

let drawingBox: HTMLElement | null = null;

/**
 * Where diagrams are drawn and measured: out of sight, and contained, so measuring a diagram lays
 * out this box alone and not the page around it.
 */
function drawingHost(): HTMLElement {
	if (drawingBox?.isConnected) return drawingBox;
	drawingBox = document.createElement('div');
	drawingBox.setAttribute('aria-hidden', 'true');
	drawingBox.style.cssText = 'position:fixed;left:0;top:0;width:1600px;height:1200px;contain:strict;visibility:hidden;pointer-events:none;z-index:-1';
	document.body.append(drawingBox);
	return drawingBox;
}

/** The SVG of one diagram, drawn under the element id given; rejects with mermaid's error. */
export async function renderMermaidSvg(id: string, code: string): Promise<string> {
	const m = await loadMermaid();
	const { svg } = await m.render(id, code, drawingHost());
	return svg;
}

export async function renderMermaidDiagrams(container: ParentNode): Promise<void> {
	const blocks = Array.from(container.querySelectorAll<HTMLElement>('.mermaid-container > pre.mermaid'));
	if (blocks.length === 0) return;
	for (const block of blocks) {
		if (block.dataset.rendered === 'true') continue;
		try {
			block.innerHTML = await renderMermaidSvg(`qrx-mermaid-${++diagramCounter}`, block.textContent ?? '');
			block.dataset.rendered = 'true';
		} catch {
			block.dataset.rendered = 'error';
		}
	}
}
