// Renders the `pre.mermaid` blocks of rendered Markdown; mermaid loads on first use.

type Mermaid = typeof import('mermaid').default;
let mermaid: Promise<Mermaid> | null = null;
let diagramCounter = 0;

function loadMermaid(): Promise<Mermaid> {
	mermaid ??= import('mermaid').then((m) => {
		m.default.initialize({ startOnLoad: false, securityLevel: 'strict', theme: 'dark' });
		return m.default;
	});
	mermaid.catch(() => (mermaid = null));
	return mermaid;
}

export async function renderMermaidDiagrams(container: ParentNode): Promise<void> {
	const blocks = Array.from(container.querySelectorAll<HTMLElement>('.mermaid-container > pre.mermaid'));
	if (blocks.length === 0) return;
	const m = await loadMermaid();
	for (const block of blocks) {
		if (block.dataset.rendered === 'true') continue;
		try {
			const { svg } = await m.render(`qrx-mermaid-${++diagramCounter}`, block.textContent ?? '');
			block.innerHTML = svg;
			block.dataset.rendered = 'true';
		} catch {
			block.dataset.rendered = 'error';
		}
	}
}
