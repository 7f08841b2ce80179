// What the Workspaces demo remembers for this window's run of the program.
class DemoState {
	/** The live demo folder, or null. */
	folder = $state<string | null>(null);
	markdownTabId: string | null = null;
	explorerTabId: string | null = null;

	reset(): void {
		this.folder = null;
		this.markdownTabId = null;
		this.explorerTabId = null;
	}
}

export const demoState = new DemoState();
