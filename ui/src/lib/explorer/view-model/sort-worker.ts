// The sort worker: runs one sort job per message and answers its order, or the failure's text.
import { SortJobRunner, type SortJob } from './sort-job';

const runner = new SortJobRunner();

const scope = self as unknown as { onmessage: ((e: MessageEvent) => void) | null; postMessage(message: unknown, transfer?: Transferable[]): void };

scope.onmessage = (event: MessageEvent<{ id: number; job: SortJob }>) => {
	const { id, job } = event.data;
	try {
		const order = runner.run(job);
		scope.postMessage({ id, order }, [order.buffer]);
	} catch (err) {
		scope.postMessage({ id, error: String(err) });
	}
};
