import { invoke, listen, type Bridge } from '$lib/core/bridge';

export type MainShellCore = Pick<Bridge, 'invoke' | 'listen'>;

const defaultCore: MainShellCore = { invoke, listen };

export class MainShellState {
	greeting = $state<string | null>(null);
	greetingError = $state<string | null>(null);
	pendingOpens = $state<string[]>([]);
	opensError = $state<string | null>(null);

	#core: MainShellCore;

	constructor(core: MainShellCore = defaultCore) {
		this.#core = core;
	}

	/** Loads the greeting and follows OS open requests; the returned function stops that. */
	start(): () => void {
		let stopped = false;
		let unlisten: (() => void) | null = null;

		void this.loadGreeting();
		void (async () => {
			try {
				const off = await this.#core.listen<unknown>('os-open', () => {
					if (!stopped) void this.takePendingOpens();
				});
				if (stopped) off();
				else unlisten = off;
			} catch (err) {
				if (!stopped) this.opensError = String(err);
			}
			if (!stopped) await this.takePendingOpens();
		})();

		return () => {
			stopped = true;
			unlisten?.();
		};
	}

	async loadGreeting(): Promise<void> {
		try {
			this.greeting = await this.#core.invoke<string>('greet', { name: 'Quorex' });
			this.greetingError = null;
		} catch (err) {
			this.greeting = null;
			this.greetingError = String(err);
		}
	}

	async takePendingOpens(): Promise<void> {
		try {
			const paths = await this.#core.invoke<string[]>('take_pending_os_open_cmd');
			if (Array.isArray(paths) && paths.length > 0) this.pendingOpens = [...this.pendingOpens, ...paths];
		} catch (err) {
			this.opensError = String(err);
		}
	}
}
